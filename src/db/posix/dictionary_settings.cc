#include <sys/stat.h>

#include <cstdlib>

#include "db/dictionary_settings.h"
#include "platform/library_location.h"

namespace cmdsql::db {
namespace {

// The one built-in default of the dictionary password; a setting overrides it.
constexpr const char* kDefaultDictionaryPassword = "580917";

bool isFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string dictionaryPassword() {
  const char* value = std::getenv(kDictionaryPasswordSetting);
  return value != nullptr ? value : kDefaultDictionaryPassword;
}

// File names on this platform are UTF-8: "命令库.mdb".
const char* dictionaryFileName() {
  return "\xe5\x91\xbd\xe4\xbb\xa4\xe5\xba\x93.mdb";
}

std::string dictionaryFilePath() {
  const char* setting = std::getenv(kDictionaryFileSetting);
  if (setting != nullptr && *setting != '\0') return setting;
  if (isFile(dictionaryFileName())) return dictionaryFileName();
  const std::string directory = libraryDirectory();
  if (directory.empty()) return dictionaryFileName();
  return directory == "/" ? directory + dictionaryFileName()
                          : directory + "/" + dictionaryFileName();
}

}  // namespace cmdsql::db
