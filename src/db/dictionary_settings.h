// Settings of the command dictionary, read from the environment at every open.
//
// CMDSQL_DICTIONARY_PASSWORD  the dictionary password, as UTF-8 text; "580917" when unset (the
//                             password the dictionaries in use are protected with).  An empty
//                             value is the empty password, which opens only unprotected files.
// CMDSQL_DICTIONARY           the dictionary file.  When unset or empty, "命令库.mdb" in the
//                             current directory is used if it exists, otherwise "命令库.mdb" in
//                             the directory of the library file.
//
// The password is never written to a log, a message or program output.
#ifndef CMDSQL_DB_DICTIONARY_SETTINGS_H_
#define CMDSQL_DB_DICTIONARY_SETTINGS_H_

#include <string>

namespace cmdsql::db {

inline constexpr const char* kDictionaryPasswordSetting = "CMDSQL_DICTIONARY_PASSWORD";
inline constexpr const char* kDictionaryFileSetting = "CMDSQL_DICTIONARY";

// The dictionary password setting (UTF-8).
std::string dictionaryPassword();

// The path of the dictionary file to open, by the rules above.  It may name a file that does not
// exist; opening it then fails.
std::string dictionaryFilePath();

// "命令库.mdb", as a file name of this platform.
const char* dictionaryFileName();

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_DICTIONARY_SETTINGS_H_
