// The command dictionary component on top of libmdb: the table is read once per state of the
// file and kept as a hash of GBK texts.
#include "db/dictionary.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <unordered_map>

#include "db/access_header.h"
#include "db/posix/charset.h"
#include "db/posix/dictionary_file.h"

namespace cmdsql::db {
namespace {

// What tells one state of a file from another without reading it.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

struct OpenDictionary {
  std::string path;
  FileStamp stamp;
  AccessHeader header;
  std::unordered_map<std::string, std::string> names;  // GBK 中文名称 -> GBK 英文名称
  // The last password that opened this state of the file: the check depends only on the header
  // and the password, so an open with the same password need not convert and compare it again.
  std::optional<std::string> acceptedPassword;
};

struct RecordSet {
  std::optional<std::string> record;  // the one 英文名称 value, when the key was found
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

std::optional<FileStamp> stampOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                   info.st_mtim.tv_nsec};
}

// The dictionary as the component holds it: GBK keys and values, first record of a key only.
std::optional<OpenDictionary> readDictionary(const std::string& path, const FileStamp& stamp,
                                             const AccessHeader& header) {
  const auto records = readDictionaryRecords(path, header);
  if (!records) return std::nullopt;
  OpenDictionary dictionary{path, stamp, header, {}, std::nullopt};
  for (const DictionaryRecord& record : *records) {
    const auto key = convertCharset(record.chineseName, "UTF-8", "GBK");
    const auto value = convertCharset(record.englishName, "UTF-8", "GBK");
    // A text without a GBK form can neither be asked for nor handed out; it is left out.
    if (key && value && !key->empty()) dictionary.names.emplace(*key, *value);
  }
  return dictionary;
}

bool openDictionaryFile(Component& state, const std::string& path, std::string_view password) {
  const auto stamp = stampOf(path);
  if (!stamp) return false;
  if (state.dictionary && state.dictionary->path == path && state.dictionary->stamp == *stamp) {
    std::optional<std::string>& accepted = state.dictionary->acceptedPassword;
    if (accepted && *accepted == password) return true;
    if (!dictionaryPasswordOpens(state.dictionary->header, password)) return false;
    accepted = std::string(password);
    return true;
  }
  state.dictionary.reset();
  const auto header = readDictionaryHeader(path);
  if (!header || !dictionaryPasswordOpens(*header, password)) return false;
  state.dictionary = readDictionary(path, *stamp, *header);
  if (state.dictionary) state.dictionary->acceptedPassword = std::string(password);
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
