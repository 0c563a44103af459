/*
 * Turns environment settings into the path, password and read options for opening the dictionary.
 * One process-wide record keeps the values: opening a CallSettingsScope marks them unread, the
 * first use reads them, and later uses in the scope get the kept copy. dictionaryPassword,
 * dictionaryFilePath and dictionaryReadOptions bypass that record and ask the environment
 * directly.
 */
#include "dictionary/settings.h"

#include <string_view>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/library_location.h"

namespace cmdsql::dictionary {
namespace {

// The one built-in default of the dictionary password; a setting overrides it.
constexpr const char* kDefaultDictionaryPassword = "580917";

// A code page number; 0 (no code page, so every conversion fails) for anything else.
unsigned parseCodePage(const std::string& value) {
  // At most five digits keep the number below 100000, so it cannot overflow: "936" goes 9, 93,
  // 936, while "65536" passes the loop and is refused at the end.
  if (value.empty() || value.size() > 5) return 0;
  unsigned number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number <= 65535 ? number : 0;
}

std::string defaultFilePath();

// The file setting's value resolved into the path to open.
std::string resolvedFilePath(std::string configured) {
  if (!configured.empty()) return configured;
  return defaultFilePath();
}

// The path to open when no file is set.
std::string defaultFilePath() {
  // The bare name is relative to the current directory. It is also the answer when the library's
  // directory is unknown, so opening then fails on that name.
  if (platform::fileStamp(dictionaryFileName())) return dictionaryFileName();
  const std::string directory = libraryDirectory();
  if (directory.empty()) return dictionaryFileName();
  return platform::joinPath(directory, dictionaryFileName());
}

struct KeptSettings {
  CallSettings settings;
  bool read = false;
  bool scoped = false;  // a CallSettingsScope lives
  uint64_t serial = 0;  // of the last scope opened
  bool serverWarnings = false;
  bool serverWarningsRead = false;
};

KeptSettings& keptSettings() {
  static KeptSettings kept;
  return kept;
}

}  // namespace

const CallSettings& callSettings() {
  KeptSettings& kept = keptSettings();
  // Without a scope the kept values count as stale even when read. A new reading overwrites the
  // record, so a reference returned earlier then shows the new values.
  if (!kept.read || !kept.scoped) {
    static constexpr const char* kNames[] = {kDictionaryFileSetting, kDictionaryPasswordSetting,
                                             kDictionaryCodePageSetting};
    CallSettings& s = kept.settings;
    // The kept texts are lent to readSettings and have to be moved back afterwards, before the
    // members are used again.
    std::optional<std::string> found[] = {std::move(s.file), std::move(s.givenPassword),
                                          std::move(s.codePage)};
    // Every name begins with the file setting's.
    platform::readSettings(kNames, std::string_view(kDictionaryFileSetting).size(), found);
    s.file = std::move(found[0]);
    s.givenPassword = std::move(found[1]);
    s.codePage = std::move(found[2]);
    if (s.file && !s.file->empty()) {
      s.filePath.assign(*s.file);
    } else {
      s.filePath = defaultFilePath();
    }
    s.password.assign(s.givenPassword ? std::string_view(*s.givenPassword)
                                      : std::string_view(kDefaultDictionaryPassword));
    kept.read = true;
  }
  return kept.settings;
}

bool serverWarningsWanted() {
  KeptSettings& kept = keptSettings();
  if (!kept.serverWarningsRead || !kept.scoped) {
    kept.serverWarnings = platform::readSetting(kServerWarningsSetting).value_or("") == "1";
    kept.serverWarningsRead = true;
  }
  return kept.serverWarnings;
}

// Both read marks are dropped because the environment may have changed since the last call. The
// serial goes up first, so the first scope gets 1 and 0 stays free to mean no scope.
CallSettingsScope::CallSettingsScope() {
  keptSettings().scoped = true;
  keptSettings().read = false;
  keptSettings().serverWarningsRead = false;
  ++keptSettings().serial;
}

uint64_t callSerial() {
  const KeptSettings& kept = keptSettings();
  return kept.scoped ? kept.serial : 0;
}

// Clearing the flag is enough to retire the kept values. It is a flag and not a depth, so scopes
// must not overlap.
CallSettingsScope::~CallSettingsScope() {
  keptSettings().scoped = false;
}

std::string dictionaryPassword() {
  return platform::readSetting(kDictionaryPasswordSetting).value_or(kDefaultDictionaryPassword);
}

// "命令库.mdb" in UTF-8, as every path inside the library.
const char* dictionaryFileName() {
  return "\xe5\x91\xbd\xe4\xbb\xa4\xe5\xba\x93.mdb";
}

std::string dictionaryFilePath() {
  return resolvedFilePath(platform::readSetting(kDictionaryFileSetting).value_or(""));
}

namespace {

AccessReadOptions readOptionsFor(const std::string& codePage, unsigned outputCodePage) {
  AccessReadOptions options;
  options.outputCodePage = outputCodePage;
  // An empty value leaves the default of AccessReadOptions, whereas an unusable one such as "gbk"
  // sets 0.
  if (!codePage.empty()) options.generalCodePage = parseCodePage(codePage);
  return options;
}

}  // namespace

AccessReadOptions dictionaryReadOptions(unsigned outputCodePage) {
  return readOptionsFor(platform::readSetting(kDictionaryCodePageSetting).value_or(""),
                        outputCodePage);
}

AccessReadOptions CallSettings::readOptions(unsigned outputCodePage) const {
  static const std::string kNone;
  return readOptionsFor(codePage ? *codePage : kNone, outputCodePage);
}

}  // namespace cmdsql::dictionary
