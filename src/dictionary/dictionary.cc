// The command dictionary component: the table, read once per state of the file, kept as a hash
// of GBK texts, and the record sets handed out for lookups.
#include "dictionary/dictionary.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "dictionary/command_table.h"
#include "dictionary/platform.h"
#include "dictionary/settings.h"

namespace cmdsql::dictionary {
namespace {

// GBK 中文名称 -> GBK 英文名称; the first record of a key only, keys never empty.
using DictionaryNames = std::unordered_map<std::string, std::string>;

using Clock = std::chrono::steady_clock;

// How long a file with a quiet watch goes without a look at its stamp.  The watch is on the
// file's folder and cannot see everything that makes the path lead elsewhere (a folder above it
// renamed, a link in the path changed, another current directory for a relative path); such a
// change is noticed within this time.
constexpr Clock::duration kLongestUnlookedAt = std::chrono::seconds(1);

struct OpenDictionary {
  std::string path;
  FileStamp stamp;
  // Set up before the file was read, so that a change while reading is reported; none when the
  // platform could not set one up, and then the stamp is looked at on every open.
  std::unique_ptr<FileWatch> watch;
  Clock::time_point stampLookedAt;
  AccessHeader header;
  AccessReadOptions options;
  DictionaryNames names;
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

// Whether the file at `path` is still the one `open` was read from: the one place that decides
// whether a file is read again.  The stamp decides; the watch only says when it is worth a look,
// and is asked first, so that a change after the look is reported by the next open.
bool fileUnchanged(OpenDictionary& open, const std::string& path) {
  if (open.path != path) return false;
  const bool quiet = open.watch != nullptr && !open.watch->fileMayHaveChanged();
  const Clock::time_point now = Clock::now();
  if (quiet && now - open.stampLookedAt < kLongestUnlookedAt) return true;
  open.stampLookedAt = now;
  const std::optional<FileStamp> stamp = fileStamp(path);
  return stamp && open.stamp == *stamp;
}

std::optional<OpenDictionary> readDictionary(const std::string& path,
                                             const AccessReadOptions& options,
                                             std::string_view password) {
  // Stamp and watch are taken before the read, so that a change while reading makes the next
  // open look again (a missing file costs no watch).
  const Clock::time_point stampLookedAt = Clock::now();
  const std::optional<FileStamp> stamp = fileStamp(path);
  if (!stamp) return std::nullopt;
  std::unique_ptr<FileWatch> watch = watchFile(path);
  const auto file = AccessFile::open(path);
  if (!file || !file->passwordOpens(password, options)) return std::nullopt;
  const auto records = readCommandTable(*file, options);
  if (!records) return std::nullopt;
  OpenDictionary open{path,    *stamp, std::move(watch),     stampLookedAt, file->header(),
                      options, {},     std::string(password)};
  for (const DictionaryRecord& record : *records) {
    if (!record.chineseName.empty()) open.names.emplace(record.chineseName, record.englishName);
  }
  return open;
}

bool openDictionaryFile(Component& state, const std::string& path, std::string_view password) {
  const AccessReadOptions options = dictionaryReadOptions(kCodePageGbk);
  if (state.dictionary && state.dictionary->options == options &&
      fileUnchanged(*state.dictionary, path)) {
    OpenDictionary& open = *state.dictionary;
    if (open.acceptedPassword == password) return true;
    if (!accessPasswordOpens(open.header, password, options)) return false;
    open.acceptedPassword = std::string(password);
    return true;
  }
  state.dictionary.reset();
  state.dictionary = readDictionary(path, options, password);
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
  const DictionaryNames& names = state.dictionary->names;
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

}  // namespace cmdsql::dictionary
