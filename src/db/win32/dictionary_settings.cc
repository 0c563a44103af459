// The dictionary settings on Windows, read with the wide environment functions so that values
// the host sets in its own process are seen and non-ASCII values arrive whole.  Paths are UTF-8
// here, like the password; the file functions get them as UTF-16.
#include <windows.h>

#include <optional>
#include <string>

#include "db/dictionary_settings.h"
#include "db/win32/charset.h"
#include "platform/library_location.h"

namespace cmdsql::db {
namespace {

// The one built-in default of the dictionary password; a setting overrides it.
constexpr const char* kDefaultDictionaryPassword = "580917";

// The setting as UTF-8; nullopt when it is not set.
std::optional<std::string> setting(const char* name) {
  const std::wstring wideName = widen(name);
  SetLastError(ERROR_SUCCESS);
  const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
  value.resize(length < needed ? length : 0);
  return narrow(value);
}

bool isFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string dictionaryPassword() {
  return setting(kDictionaryPasswordSetting).value_or(kDefaultDictionaryPassword);
}

// "命令库.mdb" in UTF-8, as every path of the Windows build.
const char* dictionaryFileName() {
  return "\xe5\x91\xbd\xe4\xbb\xa4\xe5\xba\x93.mdb";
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
