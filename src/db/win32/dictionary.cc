// The command dictionary component on Windows: the table is read with the Jet page reader of
// db/win32/jet_table.h, once per state of the file, and kept as a hash of GBK texts.
#include "db/dictionary.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

#include "db/access_header.h"
#include "db/win32/charset.h"
#include "db/win32/jet_table.h"

namespace cmdsql::db {
namespace {

// "命令表", "中文名称" and "英文名称" (GBK).
constexpr const char* kTableName = "\xc3\xfc\xc1\xee\xb1\xed";
constexpr const char* kKeyColumn = "\xd6\xd0\xce\xc4\xc3\xfb\xb3\xc6";
constexpr const char* kValueColumn = "\xd3\xa2\xce\xc4\xc3\xfb\xb3\xc6";

// What tells one state of a file from another without reading it.
struct FileStamp {
  uint64_t size = 0;
  uint64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

struct OpenDictionary {
  std::string path;
  FileStamp stamp;
  AccessHeader header;
  std::unordered_map<std::string, std::string> names;  // GBK 中文名称 -> GBK 英文名称
};

struct RecordSet {
  std::optional<std::string> record;
  bool onRecord = false;
};

struct Component {
  std::optional<OpenDictionary> dictionary;
  std::map<DictionaryRecordSet, RecordSet> recordSets;
  DictionaryRecordSet lastHandle = 0;
};

Component& component() {
  static Component instance;
  return instance;
}

// Paths are UTF-8 (see db/win32/charset.h).
std::optional<FileStamp> stampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return FileStamp{
      (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
      (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime};
}

std::optional<std::string> readFile(const std::string& path) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) {
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

// The UTF-8 password in the encoding the file stores its own in.
bool passwordOpens(const AccessHeader& header, std::string_view password) {
  const auto stored =
      header.version == kJet3 ? utf8ToCodePage(password, header.codePage) : utf8ToUtf16le(password);
  return stored && accessPasswordMatches(header, *stored);
}

std::optional<OpenDictionary> readDictionary(const std::string& path, const FileStamp& stamp,
                                             std::string_view password) {
  const auto file = readFile(path);
  if (!file) return std::nullopt;
  const auto header = readAccessHeader(*file);
  if (!header || !passwordOpens(*header, password)) return std::nullopt;
  const unsigned codePage = header->codePage;
  const auto rows =
      readJetTextColumns(*file, *header, kTableName, {kKeyColumn, kValueColumn},
                         [codePage](const JetText& text) { return jetTextToGbk(text, codePage); });
  if (!rows) return std::nullopt;
  OpenDictionary dictionary{path, stamp, *header, {}};
  for (const auto& row : *rows) {
    if (!row[0].empty()) dictionary.names.emplace(row[0], row[1]);
  }
  return dictionary;
}

bool openDictionaryFile(Component& state, const std::string& path, std::string_view password) {
  const auto stamp = stampOf(path);
  if (!stamp) return false;
  if (state.dictionary && state.dictionary->path == path && state.dictionary->stamp == *stamp) {
    return passwordOpens(state.dictionary->header, password);
  }
  state.dictionary = readDictionary(path, *stamp, password);
  return state.dictionary.has_value();
}

}  // namespace

bool openDictionary(const std::string& path, std::string_view password) {
  Component& state = component();
  if (openDictionaryFile(state, path, password)) return true;
  state.dictionary.reset();
  return false;
}

DictionaryRecordSet queryDictionary(std::string_view chineseName) {
  Component& state = component();
  if (!state.dictionary) return 0;
  RecordSet recordSet;
  if (const auto found = state.dictionary->names.find(std::string(chineseName));
      found != state.dictionary->names.end()) {
    recordSet.record = found->second;
  }
  do {
    state.lastHandle = state.lastHandle == INT32_MAX ? 1 : state.lastHandle + 1;
  } while (state.recordSets.contains(state.lastHandle));
  state.recordSets.emplace(state.lastHandle, std::move(recordSet));
  return state.lastHandle;
}

bool moveToFirstRecord(DictionaryRecordSet recordSet) {
  auto& sets = component().recordSets;
  const auto found = sets.find(recordSet);
  if (found == sets.end()) return false;
  found->second.onRecord = found->second.record.has_value();
  return found->second.onRecord;
}

std::string readDictionaryColumn(DictionaryRecordSet recordSet, int column) {
  const auto& sets = component().recordSets;
  const auto found = sets.find(recordSet);
  if (found == sets.end() || !found->second.onRecord || column != 1) return {};
  return *found->second.record;
}

void closeDictionaryRecordSet(DictionaryRecordSet recordSet) {
  component().recordSets.erase(recordSet);
}

void closeDictionary() {
  Component& state = component();
  state.dictionary.reset();
  state.recordSets.clear();
}

}  // namespace cmdsql::db
