// libcmdsql.so as cmdsql sees it: loaded with dlopen, its ten exports found by their GBK names.
#ifndef CMDSQL_TOOLS_CMDSQL_LIBRARY_H_
#define CMDSQL_TOOLS_CMDSQL_LIBRARY_H_

#include <string>

#include "cmdsql/cmdsql.h"

namespace cmdsql::tool {

struct Exports {
  cmdsql_read_photo_fn readPhoto = nullptr;
  cmdsql_update_fn update = nullptr;
  cmdsql_set_variables_fn setVariables = nullptr;
  cmdsql_set_record_fn setRecord = nullptr;
  cmdsql_destroy_window_fn destroyWindow = nullptr;
  cmdsql_write_fn write = nullptr;
  cmdsql_load_window_fn loadWindow = nullptr;
  cmdsql_call_fn call = nullptr;
  cmdsql_execute_inserts_fn executeInserts = nullptr;
  cmdsql_read_fn read = nullptr;
};

class Library {
 public:
  Library() = default;
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads the library at `path` (a bare name goes through the system's search) and finds all ten
  // exports.  False, with the loader's explanation in `error`, when it cannot be loaded or lacks
  // an export.
  bool open(const std::string& path, std::string& error);

  const Exports& exports() const { return exports_; }
  // The file the library was loaded from, as the loader found it.
  std::string path() const;

 private:
  void* handle_ = nullptr;
  Exports exports_;
};

// The library to load: --library, else the setting CMDSQL_LIBRARY, else the installed one beside
// an installed cmdsql (PREFIX/lib for PREFIX/bin), else the one this cmdsql was built with, else
// "libcmdsql.so" through the system's search.
std::string libraryPath(const std::string& option);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_LIBRARY_H_
