// The command dictionary component: the table, read once per state of the file, kept as a hash
// of GBK texts, and the record sets handed out for lookups.
#include "dictionary/dictionary.h"

#include <chrono>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "dictionary/command_table.h"
#include "dictionary/settings.h"
#include "platform/file.h"
#include "platform/file_watch.h"

namespace cmdsql::dictionary {
namespace {

using platform::FileStamp;
using platform::fileStamp;
using platform::FileWatch;
using platform::watchFile;

// GBK 中文名称 -> GBK 英文名称; the first record of a key only, keys never empty.  Built once per
// state of the file: every text in one block, and one open-addressed table of places into it,
// looked up by a view of the key (or of a function name, whose key adds "()") without a copy.
class DictionaryNames {
 public:
  // False when the key is there already (a later record of the same key does not count).
  bool add(std::string_view key, std::string_view value) {
    if (find(key, {})) return false;
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    entries_.push_back({static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(key.size()),
                        static_cast<uint32_t>(value.size())});
    texts_ += key;
    texts_ += value;
    slots_[freeSlot(hashOf(key, {}))] = static_cast<uint32_t>(entries_.size());
    return true;
  }

  // The 英文名称 of the key that is `key` followed by `suffix`, or null.
  std::optional<std::string_view> find(std::string_view key, std::string_view suffix) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hashOf(key, suffix) & mask; slots_[slot] != 0;
         slot = (slot + 1) & mask) {
      const Entry& entry = entries_[slots_[slot] - 1];
      const std::string_view stored(texts_.data() + entry.offset, entry.keyLength);
      if (stored.size() == key.size() + suffix.size() && stored.starts_with(key) &&
          stored.ends_with(suffix)) {
        return std::string_view(texts_.data() + entry.offset + entry.keyLength, entry.valueLength);
      }
    }
    return std::nullopt;
  }

  // Gives back the memory that the block's growth left spare.
  void shrink() {
    texts_.shrink_to_fit();
    entries_.shrink_to_fit();
  }

 private:
  struct Entry {
    uint32_t offset;  // of the key in texts_; the value follows it
    uint32_t keyLength;
    uint32_t valueLength;
  };

  static std::size_t hashOf(std::string_view key, std::string_view suffix) {
    uint64_t hash = 14695981039346656037ULL;
    for (char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    for (char c : suffix) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
  }

  std::size_t freeSlot(std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    return slot;
  }

  void grow() {
    std::vector<uint32_t> old(slots_.empty() ? 64 : 2 * slots_.size());
    old.swap(slots_);
    for (uint32_t index : old) {
      if (index == 0) continue;
      const Entry& entry = entries_[index - 1];
      slots_[freeSlot(
          hashOf(std::string_view(texts_.data() + entry.offset, entry.keyLength), {}))] = index;
    }
  }

  std::string texts_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // 1 + the entry's index, 0 for a free slot
};

using Clock = std::chrono::steady_clock;

// How long a file with a quiet watch goes without a look at its stamp.  The watch is on the
// file's folder and cannot see everything that makes the path lead elsewhere (a folder above it
// renamed, a link in the path changed, another current directory for a relative path); such a
// change is noticed within this time.
constexpr Clock::duration kLongestUnlookedAt = std::chrono::seconds(1);

// The state of the file that an open last read, and the watch that tells when to look again.
struct FileState {
  std::string path;
  std::optional<FileStamp> stamp;  // none: there was no file
  // Set up before the file was read, so that a change while reading is reported, and kept
  // across reads of the same path; none when the platform could not set one up, and then the
  // stamp is looked at on every open.
  std::unique_ptr<FileWatch> watch;
  Clock::time_point stampLookedAt;
  uint64_t lookedAtInCall =
      0;  // the call (callSerial) that last found the file unchanged or read it
};

struct OpenDictionary {
  FileState file;
  AccessHeader header;
  AccessReadOptions options;
  DictionaryNames names;
  // The last password that opened this state of the file: the check depends only on the header
  // and the password, so an open with the same password need not convert and compare it again.
  std::string acceptedPassword;
};

// An open that failed, kept so that it is not tried again until the file or the settings change.
struct FailedOpen {
  FileState file;
  AccessReadOptions options;
  std::string password;
  std::string reason;  // GBK
};

struct RecordSet {
  std::optional<std::string> record;  // the one 英文名称 value, when the key was found
  bool onRecord = false;
};

struct Component {
  std::optional<OpenDictionary> dictionary;
  std::optional<FailedOpen> failed;
  std::string failure;  // why the last open failed (GBK), empty after one that succeeded
  std::map<DictionaryRecordSet, RecordSet> recordSets;
  DictionaryRecordSet lastHandle = 0;
};

Component& component() {
  static Component instance;
  return instance;
}

// Whether the file at `path` is still the one `file` was read from: the one place that decides
// whether a file is read again.  The stamp decides; the watch only says when it is worth a look,
// and is asked first, so that a change after the look is reported by the next open.
// Within one export call the file is looked at once (callSerial): the later statements of the
// call take the answer of the first.
bool fileUnchanged(FileState& file, const std::string& path) {
  if (file.path != path) return false;
  const uint64_t call = callSerial();
  if (call != 0 && file.lookedAtInCall == call) return true;
  const bool quiet = file.watch != nullptr && !file.watch->fileMayHaveChanged();
  const Clock::time_point now = Clock::now();
  if (!quiet || now - file.stampLookedAt >= kLongestUnlookedAt) {
    file.stampLookedAt = now;
    if (file.stamp != fileStamp(path)) return false;
  }
  file.lookedAtInCall = call;
  return true;
}

constexpr const char* kWrongPassword = "wrong password";
constexpr const char* kNoPassword = "the file is protected with a password and none is set";

// The reason in GBK: "PATH: why".  A path that GBK cannot hold is given with its bytes above
// ASCII escaped.
std::string failureText(const std::string& path, const std::string& why) {
  const std::string text = path + ": " + why;
  if (std::optional<std::string> converted = convertCodePage(text, kCodePageUtf8, kCodePageGbk)) {
    return *converted;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string escaped;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      escaped += c;
    } else {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

// Reads the dictionary at `path`, watched by `watch` (none: a new watch is set up).  The file
// state goes to `file` either way, and the reason (UTF-8) of a failure to `why`.
std::optional<OpenDictionary> readDictionary(const std::string& path,
                                             const AccessReadOptions& options,
                                             std::string_view password,
                                             std::unique_ptr<FileWatch> watch, FileState& file,
                                             std::string& why) {
  // Stamp and watch are taken before the read, so that a change while reading makes the next
  // open look again.
  file.path = path;
  file.stampLookedAt = Clock::now();
  file.lookedAtInCall = callSerial();
  file.stamp = fileStamp(path);
  file.watch = watch ? std::move(watch) : watchFile(path);
  const auto access = AccessFile::open(path, &why);
  if (!access) return std::nullopt;
  if (!access->passwordOpens(password, options)) {
    why = password.empty() ? kNoPassword : kWrongPassword;
    return std::nullopt;
  }
  const auto records = readCommandTable(*access, options, &why);
  if (!records) return std::nullopt;
  if (records->empty()) {
    why = "the command table has no rows";
    return std::nullopt;
  }
  OpenDictionary open{std::move(file), access->header(), options, {}, std::string(password)};
  for (const DictionaryRecord& record : *records) {
    if (!record.chineseName.empty()) open.names.add(record.chineseName, record.englishName);
  }
  open.names.shrink();
  return open;
}

bool openDictionaryFile(Component& state, const std::string& path, std::string_view password) {
  const AccessReadOptions options = dictionaryReadOptions(kCodePageGbk);
  if (state.dictionary && state.dictionary->options == options &&
      fileUnchanged(state.dictionary->file, path)) {
    OpenDictionary& open = *state.dictionary;
    if (open.acceptedPassword == password) return true;
    if (!accessPasswordOpens(open.header, password, options)) {
      state.failure = failureText(path, password.empty() ? kNoPassword : kWrongPassword);
      state.failed =
          FailedOpen{std::move(open.file), options, std::string(password), state.failure};
      state.dictionary.reset();
      return false;
    }
    open.acceptedPassword = std::string(password);
    return true;
  }
  if (state.failed && state.failed->options == options && state.failed->password == password &&
      fileUnchanged(state.failed->file, path)) {
    state.failure = state.failed->reason;
    return false;
  }
  // The watch of the same path is kept: closing and setting up a watch costs more than a read.
  std::unique_ptr<FileWatch> watch;
  if (state.dictionary && state.dictionary->file.path == path) {
    watch = std::move(state.dictionary->file.watch);
  } else if (state.failed && state.failed->file.path == path) {
    watch = std::move(state.failed->file.watch);
  }
  state.dictionary.reset();
  state.failed.reset();
  FileState file;
  std::string why;
  state.dictionary = readDictionary(path, options, password, std::move(watch), file, why);
  if (state.dictionary) {
    state.failure.clear();
    return true;
  }
  state.failure = failureText(path, why);
  state.failed = FailedOpen{std::move(file), options, std::string(password), state.failure};
  return false;
}

}  // namespace

bool openDictionary(const std::string& path, std::string_view password) {
  Component& state = component();
  try {
    if (openDictionaryFile(state, path, password)) return true;
  } catch (const std::exception&) {
    // Out of memory (a table too large) or no thread for the watch: a failure like any other.
    state.failed.reset();
    state.failure = failureText(path, "out of memory while reading the dictionary");
  }
  state.dictionary.reset();
  return false;
}

const std::string& dictionaryOpenFailure() {
  return component().failure;
}

DictionaryRecordSet queryDictionary(std::string_view chineseName) {
  Component& state = component();
  if (!state.dictionary) return 0;
  try {
    RecordSet recordSet;
    const DictionaryNames& names = state.dictionary->names;
    if (const std::optional<std::string_view> found = names.find(chineseName, {})) {
      recordSet.record = std::string(*found);
    }
    do {
      state.lastHandle = state.lastHandle == INT32_MAX ? 1 : state.lastHandle + 1;
    } while (state.recordSets.contains(state.lastHandle));
    state.recordSets.emplace(state.lastHandle, std::move(recordSet));
    return state.lastHandle;
  } catch (const std::bad_alloc&) {
    return 0;  // no memory for the record set: the query failed
  }
}

std::optional<std::string_view> functionSqlName(std::string_view name) {
  const Component& state = component();
  if (!state.dictionary) return std::nullopt;
  const std::optional<std::string_view> found = state.dictionary->names.find(name, "()");
  if (!found) return std::nullopt;
  const std::string_view sqlName = found->substr(0, found->find('('));
  if (sqlName.empty()) return std::nullopt;
  return sqlName;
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
  try {
    return *found->second.record;
  } catch (const std::bad_alloc&) {
    return {};  // no memory for the copy: read as no value
  }
}

void closeDictionaryRecordSet(DictionaryRecordSet recordSet) {
  component().recordSets.erase(recordSet);
}

void closeDictionary() {
  Component& state = component();
  state.dictionary.reset();
  state.failed.reset();
  state.failure.clear();
  state.recordSets.clear();
}

}  // namespace cmdsql::dictionary
