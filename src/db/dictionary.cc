// The command dictionary component: the table, read once per state of the file through the
// platform's reader, kept as a hash of GBK texts, and the record sets handed out for lookups.
#include "db/dictionary.h"

#include <map>
#include <optional>

#include "db/dictionary_reader.h"

namespace cmdsql::db {
namespace {

struct OpenDictionary {
  std::string path;
  FileStamp stamp;
  DictionaryContents contents;
  // The last password that opened this state of the file: the check depends only on the header
  // and the password, so an open with the same password need not convert and compare it again.
  std::string acceptedPassword;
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

bool openDictionaryFile(Component& state, const std::string& path, std::string_view password) {
  const std::optional<FileStamp> stamp = dictionaryFileStamp(path);
  if (!stamp) return false;
  if (state.dictionary && state.dictionary->path == path && state.dictionary->stamp == *stamp) {
    OpenDictionary& open = *state.dictionary;
    if (open.acceptedPassword == password) return true;
    if (!dictionaryPasswordOpens(open.contents.header, password)) return false;
    open.acceptedPassword = std::string(password);
    return true;
  }
  state.dictionary.reset();
  std::optional<DictionaryContents> contents = readDictionaryContents(path, password);
  if (!contents) return false;
  state.dictionary = OpenDictionary{path, *stamp, std::move(*contents), std::string(password)};
  return true;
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
  const DictionaryNames& names = state.dictionary->contents.names;
  if (const auto found = names.find(std::string(chineseName)); found != names.end()) {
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
