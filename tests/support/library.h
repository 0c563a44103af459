// libcmdsql.so as a host sees it: loaded with dlopen and reached only through its exports, looked
// up by their names.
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

  // One pointer for each export of the list in cmdsql.h, named by its `member`.
#define CMDSQL_TEST_EXPORT_MEMBER(ordinal, NAME, function, member, kind, result, parameters) \
  function##_fn member = nullptr;
  CMDSQL_EXPORT_LIST(CMDSQL_TEST_EXPORT_MEMBER)
#undef CMDSQL_TEST_EXPORT_MEMBER

 private:
  void load();
  void unload();

  std::string path_;
  void* handle_ = nullptr;
};

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_SUPPORT_LIBRARY_H_
