// libcmdsql.so as cmdsql sees it: loaded with dlopen, its exports found by their names.
#ifndef CMDSQL_TOOLS_CMDSQL_LIBRARY_H_
#define CMDSQL_TOOLS_CMDSQL_LIBRARY_H_

#include <string>

#include "cmdsql/cmdsql.h"

namespace cmdsql::tool {

// One pointer for each export of the list in cmdsql.h, named by its `member`.
struct Exports {
#define CMDSQL_TOOL_EXPORT_MEMBER(ordinal, NAME, function, member, kind, result, parameters) \
  function##_fn member = nullptr;
  CMDSQL_EXPORT_LIST(CMDSQL_TOOL_EXPORT_MEMBER)
#undef CMDSQL_TOOL_EXPORT_MEMBER
};

class Library {
 public:
  Library() = default;
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads the library at `path` (a bare name goes through the system's search) and finds all its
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
