#include "rewrite/translate.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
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
  const db::DictionaryRecordSet recordSet = db::queryDictionary(concatTexts(name, "()"));
  if (recordSet == 0) return std::nullopt;
  std::string sqlName;
  if (db::moveToFirstRecord(recordSet)) {
    const std::string value = db::readDictionaryColumn(recordSet, 1);
    const int open = findText(value, "(");
    sqlName = open < 0 ? value : leftText(value, open - 1);
  }
  db::closeDictionaryRecordSet(recordSet);
  return sqlName;
}

// The names to replace, as a tree of their bytes: the longest name that begins at a place of the
// text is found in as many steps as the bytes the text shares with some name there.  Names hold
// no prefix after their own, so a walk never runs on past the next prefix of the text, and one
// walk from every character costs time linear in the length of the text.
class Translations {
 public:
  void add(std::string_view name, std::string sqlName) {
    uint32_t node = 0;
    for (char c : name) {
      auto [edge, added] = edges_.try_emplace(key(node, c), static_cast<uint32_t>(ends_.size()));
      if (added) ends_.push_back(-1);
      node = edge->second;
    }
    if (ends_[node] >= 0) return;  // a name written more than once
    ends_[node] = static_cast<int32_t>(sqlNames_.size());
    sqlNames_.push_back(std::move(sqlName));
  }

  bool empty() const { return sqlNames_.empty(); }

  // The text with every name replaced, from left to right.
  std::string applyTo(std::string_view text) const {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
      auto [length, sqlName] = longestNameAt(text, i);
      if (sqlName != nullptr) {
        result += *sqlName;
        i += length;
      } else {
        const std::size_t next = i + characterLength(text, i);
        result.append(text.substr(i, next - i));
        i = next;
      }
    }
    return result;
  }

 private:
  static uint64_t key(uint32_t node, char c) {
    return (static_cast<uint64_t>(node) << 8) | static_cast<unsigned char>(c);
  }

  std::pair<std::size_t, const std::string*> longestNameAt(std::string_view text,
                                                           std::size_t i) const {
    std::pair<std::size_t, const std::string*> found{0, nullptr};
    uint32_t node = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
      auto edge = edges_.find(key(node, text[k]));
      if (edge == edges_.end()) break;
      node = edge->second;
      if (ends_[node] >= 0) found = {k + 1 - i, &sqlNames_[static_cast<std::size_t>(ends_[node])]};
    }
    return found;
  }

  std::unordered_map<uint64_t, uint32_t> edges_;  // (node, byte) to the next node
  std::vector<int32_t> ends_{-1};                 // per node: the name ending there, or -1
  std::vector<std::string> sqlNames_;
};

}  // namespace

std::string translateFunctionNames(std::string_view statement) {
  const std::string path = db::dictionaryFilePath();
  const std::string password = db::dictionaryPassword();
  if (!db::openDictionary(path, password)) {
    trace::reason(concatTexts("the command dictionary cannot be opened: ",
                              db::dictionaryOpenFailure(path, password)));
    return trace::stageResult("translate", {}, "the command dictionary cannot be opened");
  }

  Translations translations;
  for (std::string_view name : prefixedNames(statement)) {
    std::optional<std::string> sqlName = lookUp(name);
    if (!sqlName) return trace::stageResult("translate", {}, "a dictionary lookup failed");
    if (!sqlName->empty()) translations.add(name, std::move(*sqlName));
  }
  if (translations.empty()) return trace::stageResult("translate", std::string(statement));
  return trace::stageResult("translate", translations.applyTo(statement));
}

}  // namespace cmdsql
