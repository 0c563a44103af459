// The dictionary settings on Windows, read with GetEnvironmentVariableA so that values the host
// sets in its own process are seen.
#include <windows.h>

#include <optional>
#include <string>

#include "db/dictionary_settings.h"
#include "platform/library_location.h"

namespace cmdsql::db {
namespace {

// The one built-in default of the dictionary password; a setting overrides it.
constexpr const char* kDefaultDictionaryPassword = "580917";

std::optional<std::string> setting(const char* name) {
  const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
  if (needed == 0) {
    // Unset, or set to the empty text.
    return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
  }
  std::string value(needed, '\0');
  const DWORD length = GetEnvironmentVariableA(name, value.data(), needed);
  value.resize(length < needed ? length : 0);
  return value;
}

bool isFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string dictionaryPassword() {
  return setting(kDictionaryPasswordSetting).value_or(kDefaultDictionaryPassword);
}

// File names of the A functions are in the system's ANSI code page, GBK on Chinese Windows:
// "命令库.mdb".
const char* dictionaryFileName() {
  return "\xc3\xfc\xc1\xee\xbf\xe2.mdb";
}

std::string dictionaryFilePath() {
  const std::string configured = setting(kDictionaryFileSetting).value_or("");
  if (!configured.empty()) return configured;
  if (isFile(dictionaryFileName())) return dictionaryFileName();
  const std::string directory = libraryDirectory();
  if (directory.empty()) return dictionaryFileName();
  return directory + "\\" + dictionaryFileName();
}

}  // namespace cmdsql::db
