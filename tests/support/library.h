// libcmdsql.so as a host sees it: loaded with dlopen and reached only through its ten exports,
// looked up by their GBK names.
#ifndef CMDSQL_TESTS_SUPPORT_LIBRARY_H_
#define CMDSQL_TESTS_SUPPORT_LIBRARY_H_

#include <string>

#include "cmdsql/cmdsql.h"

namespace cmdsql::test {

class Library {
 public:
  // Loads the library built by this tree (or `path`); throws when it or an export is missing.
  explicit Library(const std::string& path = CMDSQL_LIBRARY_PATH);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Unloads the library and loads it again: a fresh state, as in a new process.
  void reload();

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

 private:
  void load();
  void unload();

  std::string path_;
  void* handle_ = nullptr;
};

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_SUPPORT_LIBRARY_H_
