// Settings of the command dictionary, read from the environment: by the library once per export
// call, on their first use in the call (callSettings below).
//
// CMDSQL_DICTIONARY_PASSWORD  the dictionary password, as UTF-8 text; "580917" when unset (the
//                             password the dictionaries in use are protected with).  An empty
//                             value is the empty password, which opens only unprotected files.
// CMDSQL_DICTIONARY           the dictionary file.  When unset or empty, "命令库.mdb" in the
//                             current directory is used if it exists, otherwise "命令库.mdb" in
//                             the directory of the library file.
// CMDSQL_DICTIONARY_CODEPAGE  the code page of the text of Jet 3 (Access 97) files whose header
//                             names the "General" code page 1252 (or none), as a Windows code
//                             page number; 936 (GBK) when unset or empty, since files made on
//                             Simplified Chinese systems say 1252 and hold GBK.  1252 reads
//                             Western files as they say.  A value that names no code page the
//                             system converts makes such files fail to open.  Jet 3 files that
//                             name another code page (936 among them) are read in that one;
//                             Jet 4 text is Unicode.
// CMDSQL_SERVER_WARNINGS      "1": after each statement that ran, the server's warnings of it
//                             (SHOW WARNINGS, when it counted any) are kept as warnings of the
//                             call, in the order the statements ran.  Off when unset or any
//                             other value: no statement is added and nothing is asked.
//
// The password is never written to a log, a message or program output.
#ifndef CMDSQL_DICTIONARY_SETTINGS_H_
#define CMDSQL_DICTIONARY_SETTINGS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "dictionary/access_file.h"

namespace cmdsql::dictionary {

inline constexpr const char* kDictionaryPasswordSetting = "CMDSQL_DICTIONARY_PASSWORD";
inline constexpr const char* kDictionaryFileSetting = "CMDSQL_DICTIONARY";
inline constexpr const char* kDictionaryCodePageSetting = "CMDSQL_DICTIONARY_CODEPAGE";
inline constexpr const char* kServerWarningsSetting = "CMDSQL_SERVER_WARNINGS";

// The dictionary password setting (UTF-8).
std::string dictionaryPassword();

// The path of the dictionary file to open, by the rules above.  It may name a file that does not
// exist; opening it then fails.
std::string dictionaryFilePath();

// The three settings as the export call in progress sees them: read on their first use in the
// call (in one pass over the environment) and kept while the call's CallSettingsScope lives
// (the library opens one for each export call).  So a command with many statements reads its
// settings once, and a host may change them between its calls.  Outside a scope they are read
// at each use.
struct CallSettings {
  std::string filePath;  // dictionaryFilePath() of those settings
  std::string password;  // dictionaryPassword() of those settings
  AccessReadOptions readOptions(unsigned outputCodePage) const;  // dictionaryReadOptions()

  // The settings as they were found, kept from call to call so that an unchanged value is
  // compared and overwritten in place rather than allocated again.
  std::optional<std::string> file, givenPassword, codePage;
};
const CallSettings& callSettings();

// Whether the server's warnings are wanted (CMDSQL_SERVER_WARNINGS), as the export call in
// progress sees the setting: read on its first use in the call, like callSettings().
bool serverWarningsWanted();

// The number of the export call in progress: a new one for each CallSettingsScope, 0 outside
// one.  The dictionary looks at its file once per call by it: a command of many statements sees
// the dictionary as it was at its first use in the call, and pays for one look, not one per
// statement.
uint64_t callSerial();

class CallSettingsScope {
 public:
  CallSettingsScope();
  ~CallSettingsScope();
  CallSettingsScope(const CallSettingsScope&) = delete;
  CallSettingsScope& operator=(const CallSettingsScope&) = delete;
};

// "命令库.mdb", as a file name of this platform (UTF-8).
const char* dictionaryFileName();

// How dictionary files are read: the code page setting, and texts handed out in
// `outputCodePage`.
AccessReadOptions dictionaryReadOptions(unsigned outputCodePage);

}  // namespace cmdsql::dictionary

#endif  // CMDSQL_DICTIONARY_SETTINGS_H_
