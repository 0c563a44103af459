#include "rewrite/translate.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "dictionary/dictionary.h"
#include "dictionary/open_failure.h"
#include "dictionary/settings.h"
#include "text/text.h"

namespace cmdsql {
namespace {

// True when a function name can hold the character that begins at byte index i: every two-byte
// character and every byte from 0x80 up, and of the ASCII characters the letters, the digits,
// "_" and "$".
bool isNameCharacter(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '$';
}

// The category prefixes, with a quick test of the byte that each begins with.
class Prefixes {
 public:
  explicit Prefixes(const TextList& prefixes) : prefixes_(prefixes) {
    for (const std::string& prefix : prefixes) {
      if (!prefix.empty()) firstBytes_[static_cast<unsigned char>(prefix[0])] = true;
    }
  }
  const TextList& all() const { return prefixes_; }
  bool beginAt(std::string_view text, std::size_t i) const {
    if (!firstBytes_[static_cast<unsigned char>(text[i])]) return false;
    for (const std::string& prefix : prefixes_) {
      if (!prefix.empty() && text.compare(i, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }

 private:
  const TextList& prefixes_;
  bool firstBytes_[256] = {};
};

// The byte index of the "(" that ends the name whose prefix begins at byte index `start`, or
// npos when the span up to the next "(" is no name.  The scan stops at the first character that
// decides, and the next prefix is one of them, so the scans for one prefix never overlap.
std::size_t nameEnd(std::string_view text, std::size_t start, std::size_t prefixLength,
                    const Prefixes& prefixes) {
  for (std::size_t i = start + prefixLength; i < text.size(); i += characterLength(text, i)) {
    if (text[i] == '(') return i;
    if (!isNameCharacter(text, i) || prefixes.beginAt(text, i)) break;
  }
  return std::string_view::npos;
}

// The prefixed names of the text (views into it), prefixes in their order, names in order of
// appearance; a name written twice is there twice.  Looking up each name is a search of the
// dictionary held in memory, cheaper than telling distinct names apart in a long statement.
std::vector<std::string_view> prefixedNames(std::string_view text) {
  const Prefixes prefixes(libraryState().categoryPrefixes);
  std::vector<std::string_view> names;
  for (const std::string& prefix : prefixes.all()) {
    if (prefix.empty()) continue;
    for (int position = findText(text, prefix); position > 0;) {
      const auto start = static_cast<std::size_t>(position - 1);
      const std::size_t open = nameEnd(text, start, prefix.size(), prefixes);
      if (open == std::string_view::npos) {
        position = findText(text, prefix, position + textLength(prefix));
        continue;
      }
      names.push_back(text.substr(start, open - start));
      position = findText(text, prefix, static_cast<int64_t>(open) + 2);
    }
  }
  return names;
}

// The SQL name for a prefixed name; the empty text when the dictionary does not translate it,
// nullopt when the lookup failed.
std::optional<std::string> lookUp(std::string_view name) {
  const dictionary::DictionaryRecordSet recordSet =
      dictionary::queryDictionary(concatTexts(name, "()"));
  if (recordSet == 0) return std::nullopt;
  std::string sqlName;
  if (dictionary::moveToFirstRecord(recordSet)) {
    sqlName = dictionary::readDictionaryColumn(recordSet, 1);
    const int open = findText(sqlName, "(");
    if (open > 0) sqlName.resize(static_cast<std::size_t>(open - 1));
  }
  dictionary::closeDictionaryRecordSet(recordSet);
  return sqlName;
}

// The names to replace, as a tree of their bytes: the longest name that begins at a place of the
// text is found in as many steps as the bytes the text shares with some name there.  Names hold
// no prefix after their own, so a walk never runs on past the next prefix of the text, and one
// walk from every character costs time linear in the length of the text.  The tree's edges live
// in one open-addressed table, so that a name costs no allocation per byte, and a walk is tried
// only where a name can begin.
class Translations {
 public:
  // Whether the name was added already (a name written more than once).
  bool holds(std::string_view name) const {
    uint32_t node = 0;
    for (char c : name) {
      node = child(node, c);
      if (node == kFree) return false;
    }
    return ends_[node] >= 0;
  }

  void add(std::string_view name, std::string sqlName) {
    uint32_t node = 0;
    for (char c : name) node = childOrAdd(node, c);
    if (ends_[node] >= 0) return;
    ends_[node] = static_cast<int32_t>(sqlNames_.size());
    sqlNames_.push_back(std::move(sqlName));
    beginsName_[static_cast<unsigned char>(name[0])] = true;
  }

  bool empty() const { return sqlNames_.empty(); }

  // The text with every name replaced, from left to right.
  std::string applyTo(std::string_view text) const {
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;  // the text before this byte is in the result
    std::size_t i = 0;
    while (i < text.size()) {
      if (beginsName_[static_cast<unsigned char>(text[i])]) {
        auto [length, sqlName] = longestNameAt(text, i);
        if (sqlName != nullptr) {
          result.append(text.substr(copied, i - copied));
          result += *sqlName;
          i += length;
          copied = i;
          continue;
        }
      }
      i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : characterLength(text, i);
    }
    result.append(text.substr(copied));
    return result;
  }

 private:
  static constexpr int32_t kNoName = -1;  // a node no name ends at
  static constexpr uint32_t kFree = UINT32_MAX;

  struct Edge {
    uint32_t from = kFree;
    uint32_t to = 0;
    unsigned char byte = 0;
  };

  std::size_t slotOf(uint32_t from, char c) const {
    const uint64_t key = (static_cast<uint64_t>(from) << 8) | static_cast<unsigned char>(c);
    const std::size_t mask = edges_.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> 32) & mask;
    while (edges_[slot].from != kFree &&
           (edges_[slot].from != from || edges_[slot].byte != static_cast<unsigned char>(c))) {
      slot = (slot + 1) & mask;
    }
    return slot;
  }

  uint32_t child(uint32_t from, char c) const {
    const Edge& edge = edges_[slotOf(from, c)];
    return edge.from == kFree ? kFree : edge.to;
  }

  uint32_t childOrAdd(uint32_t from, char c) {
    // At most half full, so that a probe ends soon.
    if (2 * (ends_.size() + 1) > edges_.size()) grow();
    Edge& edge = edges_[slotOf(from, c)];
    if (edge.from == kFree) {
      edge = {from, static_cast<uint32_t>(ends_.size()), static_cast<unsigned char>(c)};
      ends_.push_back(kNoName);
    }
    return edge.to;
  }

  void grow() {
    std::vector<Edge> old(edges_.size() * 2);
    old.swap(edges_);
    for (const Edge& edge : old) {
      if (edge.from != kFree) edges_[slotOf(edge.from, static_cast<char>(edge.byte))] = edge;
    }
  }

  std::pair<std::size_t, const std::string*> longestNameAt(std::string_view text,
                                                           std::size_t i) const {
    std::pair<std::size_t, const std::string*> found{0, nullptr};
    uint32_t node = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
      node = child(node, text[k]);
      if (node == kFree) break;
      if (ends_[node] >= 0) found = {k + 1 - i, &sqlNames_[static_cast<std::size_t>(ends_[node])]};
    }
    return found;
  }

  std::vector<Edge> edges_ = std::vector<Edge>(64);
  std::vector<int32_t> ends_{kNoName};  // per node: the name ending there, or kNoName
  std::vector<std::string> sqlNames_;
  bool beginsName_[256] = {};
};

}  // namespace

std::string translateFunctionNames(std::string_view statement) {
  const std::string path = dictionary::dictionaryFilePath();
  const std::string password = dictionary::dictionaryPassword();
  if (!dictionary::openDictionary(path, password)) {
    trace::reason(concatTexts("the command dictionary cannot be opened: ",
                              dictionary::dictionaryOpenFailure(path, password)));
    return trace::stageResult("translate", {}, "the command dictionary cannot be opened");
  }

  // A name already translated is not looked up again: the dictionary does not change meanwhile.
  Translations translations;
  for (std::string_view name : prefixedNames(statement)) {
    if (translations.holds(name)) continue;
    std::optional<std::string> sqlName = lookUp(name);
    if (!sqlName) return trace::stageResult("translate", {}, "a dictionary lookup failed");
    if (!sqlName->empty()) translations.add(name, std::move(*sqlName));
  }
  if (translations.empty()) return trace::stageResult("translate", std::string(statement));
  return trace::stageResult("translate", translations.applyTo(statement));
}

}  // namespace cmdsql
