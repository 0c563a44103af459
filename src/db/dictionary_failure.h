// Why the command dictionary did not open, for the reason of a failed call (boundary/trace.h).
#ifndef CMDSQL_DB_DICTIONARY_FAILURE_H_
#define CMDSQL_DB_DICTIONARY_FAILURE_H_

#include <string>
#include <string_view>

namespace cmdsql::db {

// Looks at the file at `path` again after openDictionary(path, password) failed and says why, in
// GBK: "PATH: No such file or directory" (the system's reason), "PATH: wrong password", "PATH:
// not an Access file", or "PATH: no table 命令表 with the columns 中文名称 and 英文名称 (or a
// damaged file)".  The password is never part of it.
std::string dictionaryFailure(const std::string& path, std::string_view password);

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_DICTIONARY_FAILURE_H_
