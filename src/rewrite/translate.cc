#include "rewrite/translate.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "dictionary/dictionary.h"
#include "dictionary/settings.h"
#include "text/text.h"
#include "text/view_map.h"

namespace cmdsql {
namespace {

bool isNameByte(unsigned char c) {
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
  // The length of the prefix that begins at byte index i, 0 when none does.
  std::size_t at(std::string_view text, std::size_t i) const {
    if (!firstBytes_[static_cast<unsigned char>(text[i])]) return 0;
    for (const std::string& prefix : prefixes_) {
      if (!prefix.empty() && text.compare(i, prefix.size(), prefix) == 0) return prefix.size();
    }
    return 0;
  }

 private:
  const TextList& prefixes_;
  bool firstBytes_[256] = {};
};

// A name of the text: bytes [begin, end).  `function` when a "(" follows it.
struct Name {
  std::size_t begin;
  std::size_t end;
  bool function;
};

// The names of the text, left to right, outside the values.  Each is as long as it can be, so
// that the pass over it never reads a character twice.
std::vector<Name> namesOf(const PlacedText& placed, const Prefixes& prefixes) {
  const std::string_view text = placed.text;
  std::vector<Name> names;
  std::size_t nextValue = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Where the stretch outside the values ends.
    std::size_t stop = text.size();
    if (nextValue < placed.values.size()) {
      stop = static_cast<std::size_t>(placed.values[nextValue].position - 1);
    }
    if (i >= stop) {
      i = stop + static_cast<std::size_t>(placed.values[nextValue].length);
      ++nextValue;
      continue;
    }
    // A character, a prefix or a name never runs on into the value that ends the stretch.
    const std::string_view stretch = text.substr(0, stop);
    const std::size_t prefix = prefixes.at(stretch, i);
    if (prefix == 0) {
      i += static_cast<std::size_t>(characterLength(stretch, i));
      continue;
    }
    std::size_t end = i + prefix;
    while (end < stop && isNameByte(static_cast<unsigned char>(text[end])) &&
           prefixes.at(stretch, end) == 0) {
      end += static_cast<std::size_t>(characterLength(stretch, end));
    }
    names.push_back({i, end, end < stop && text[end] == '('});
    i = end;
  }
  return names;
}

// The text with the names replaced by their SQL names, and its values moved with it.
PlacedText replaced(const PlacedText& placed, const std::vector<Name>& names,
                    const std::vector<std::string_view>& sqlNames) {
  const std::string_view text = placed.text;
  PlacedText result;
  result.text.reserve(text.size());
  std::size_t copied = 0;
  std::size_t value = 0;
  auto copyUpTo = [&](std::size_t end) {
    // The values in the stretch keep their place relative to it.
    const int64_t shift = static_cast<int64_t>(result.text.size()) - static_cast<int64_t>(copied);
    while (value < placed.values.size() &&
           static_cast<std::size_t>(placed.values[value].position - 1) < end) {
      PlacedValue moved = placed.values[value++];
      moved.position = static_cast<int>(moved.position + shift);
      result.values.push_back(moved);
    }
    result.text.append(text.substr(copied, end - copied));
    copied = end;
  };
  for (std::size_t n = 0; n < names.size(); ++n) {
    if (sqlNames[n].empty()) continue;
    copyUpTo(names[n].begin);
    result.text += sqlNames[n];
    copied = names[n].end;
  }
  copyUpTo(text.size());
  // Values at the very end of the text (empty ones).
  while (value < placed.values.size()) {
    PlacedValue moved = placed.values[value++];
    moved.position = static_cast<int>(result.text.size()) + 1;
    result.values.push_back(moved);
  }
  return result;
}

}  // namespace

PlacedText translateFunctionNames(PlacedText statement) {
  const std::string path = dictionary::dictionaryFilePath();
  const std::string password = dictionary::dictionaryPassword();
  if (!dictionary::openDictionary(path, password)) {
    trace::reason(concatTexts("the command dictionary cannot be opened: ",
                              dictionary::dictionaryOpenFailure()));
    return {trace::stageResult("translate", {}, "the command dictionary cannot be opened"), {}};
  }

  const Prefixes prefixes(libraryState().categoryPrefixes);
  const std::vector<Name> names = namesOf(statement, prefixes);
  // Each function name is looked up where it stands: a probe of the dictionary's table costs what
  // a memo of the names would.  The names that came out translated are then replaced wherever
  // they stand, with or without a "(".
  const std::string_view text = statement.text;
  std::vector<std::string_view> sqlNames(names.size());
  ViewMap<std::string_view> translated;
  bool withoutParenthesis = false;
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string_view written = text.substr(names[n].begin, names[n].end - names[n].begin);
    if (!names[n].function) {
      withoutParenthesis = true;
      continue;
    }
    const std::optional<std::string_view> sqlName = dictionary::functionSqlName(written);
    if (!sqlName) continue;
    sqlNames[n] = *sqlName;
    if (translated.find(written) == nullptr) translated.add(written, *sqlName);
  }
  if (translated.empty()) {
    trace::stage("translate", statement.text);
    return statement;
  }
  for (std::size_t n = 0; withoutParenthesis && n < names.size(); ++n) {
    if (names[n].function) continue;
    const std::string_view* sqlName =
        translated.find(text.substr(names[n].begin, names[n].end - names[n].begin));
    if (sqlName != nullptr) sqlNames[n] = *sqlName;
  }
  PlacedText result = replaced(statement, names, sqlNames);
  trace::stage("translate", result.text);
  return result;
}

std::string translateFunctionNames(std::string_view statement) {
  return translateFunctionNames(PlacedText{std::string(statement), {}}).text;
}

}  // namespace cmdsql
