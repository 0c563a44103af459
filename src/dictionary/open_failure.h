// Why the command dictionary did not open, for the reason of a failed call (boundary/trace.h).
#ifndef CMDSQL_DICTIONARY_OPEN_FAILURE_H_
#define CMDSQL_DICTIONARY_OPEN_FAILURE_H_

#include <string>
#include <string_view>

namespace cmdsql::dictionary {

// Looks at the file at `path` (UTF-8) again after openDictionary(path, password) failed and says
// why, in GBK: "PATH: No such file or directory" (the system's reason), "PATH: Is a directory",
// "PATH: wrong password", or what the reader found wrong with the file or its table 命令表.  The
// password is never part of it.  Reads the file once more: for failures only.
std::string dictionaryOpenFailure(const std::string& path, std::string_view password);

}  // namespace cmdsql::dictionary

#endif  // CMDSQL_DICTIONARY_OPEN_FAILURE_H_
