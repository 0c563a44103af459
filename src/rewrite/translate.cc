#include "rewrite/translate.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "dictionary/dictionary.h"
#include "dictionary/settings.h"
#include "text/small_list.h"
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
  // Whether the byte at index i is the first byte of a prefix.
  bool mayBeginAt(std::string_view text, std::size_t i) const {
    return firstBytes_[static_cast<unsigned char>(text[i])];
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

// A name of the text: bytes [begin, end).  `function` when a "(" follows it; `sqlName` what it
// is replaced by (empty: it stays).
struct Name {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool function = false;
  std::string_view sqlName;
};
using Names = SmallList<Name, 8>;

// The names of the text that may be replaced, left to right, outside the values: the function
// names the dictionary translates, each with its SQL name, and the names without "(".  Each is as
// long as it can be, so that the pass over it never reads a character twice.  The places where a
// prefix may begin are found by their first byte, then put on a character boundary.
Names namesOf(const PlacedText& placed, const Prefixes& prefixes) {
  const std::string_view text = placed.text;
  Names names;
  std::size_t nextValue = 0;
  std::size_t i = 0;  // always a character boundary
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
    std::size_t candidate = i;
    while (candidate < stop && !prefixes.mayBeginAt(stretch, candidate)) ++candidate;
    if (candidate == stop) {
      i = stop;
      continue;
    }
    const std::size_t boundary = boundaryFrom(stretch, i, candidate);
    if (boundary != candidate) {
      i = boundary;  // the byte was the second one of a character
      continue;
    }
    const std::size_t prefix = prefixes.at(stretch, candidate);
    if (prefix == 0) {
      i = candidate + static_cast<std::size_t>(characterLength(stretch, candidate));
      continue;
    }
    std::size_t end = candidate + prefix;
    while (end < stop && isNameByte(static_cast<unsigned char>(text[end])) &&
           prefixes.at(stretch, end) == 0) {
      end += static_cast<std::size_t>(characterLength(stretch, end));
    }
    Name name{candidate, end, end < stop && text[end] == '(', {}};
    i = end;
    if (name.function) {
      // Looked up where it stands: a probe of the dictionary's table costs what a memo would.
      const std::optional<std::string_view> sqlName =
          dictionary::functionSqlName(text.substr(candidate, end - candidate));
      if (!sqlName) continue;
      name.sqlName = *sqlName;
    }
    names.push_back(name);
  }
  return names;
}

// The text with the names replaced by their SQL names, in its own memory, and its values moved
// with it: for SQL names no longer than the names they replace, as they usually are.
PlacedText replacedInPlace(PlacedText placed, const Names& names) {
  std::string& text = placed.text;
  std::size_t read = 0;   // the text before this byte is done
  std::size_t write = 0;  // and stands before this one
  std::size_t value = 0;
  auto moveUpTo = [&](std::size_t end) {
    while (value < placed.values.size() &&
           static_cast<std::size_t>(placed.values[value].position - 1) < end) {
      placed.values[value++].position -= static_cast<int>(read - write);
    }
    if (write != read) std::memmove(text.data() + write, text.data() + read, end - read);
    write += end - read;
    read = end;
  };
  for (const Name& name : names) {
    if (name.sqlName.empty()) continue;
    moveUpTo(name.begin);
    std::memcpy(text.data() + write, name.sqlName.data(), name.sqlName.size());
    write += name.sqlName.size();
    read = name.end;
  }
  moveUpTo(text.size());
  // Values at the very end of the text (empty ones).
  while (value < placed.values.size()) {
    placed.values[value++].position -= static_cast<int>(read - write);
  }
  text.resize(write);
  return placed;
}

// The same in new memory, for SQL names of any length.
PlacedText replaced(const PlacedText& placed, const Names& names) {
  const std::string_view text = placed.text;
  PlacedText result;
  result.text.reserve(text.size());
  result.values.reserve(placed.values.size());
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
  for (const Name& name : names) {
    if (name.sqlName.empty()) continue;
    copyUpTo(name.begin);
    result.text += name.sqlName;
    copied = name.end;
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
  const dictionary::CallSettings& settings = dictionary::callSettings();
  if (!dictionary::openDictionary(settings.filePath, settings.password)) {
    trace::reason(concatTexts("the command dictionary cannot be opened: ",
                              dictionary::dictionaryOpenFailure()));
    return {trace::stageResult("translate", {}, "the command dictionary cannot be opened"), {}};
  }

  const Prefixes prefixes(libraryState().categoryPrefixes);
  // The names that came out translated are replaced wherever they stand, with or without a "(".
  const std::string_view text = statement.text;
  Names names = namesOf(statement, prefixes);
  bool any = false;
  bool withoutParenthesis = false;
  for (const Name& name : names) {
    any = any || name.function;
    withoutParenthesis = withoutParenthesis || !name.function;
  }
  if (!any) {
    trace::stage("translate", statement.text);
    return statement;
  }
  if (withoutParenthesis) {
    ViewMap<std::string_view> translated;
    for (const Name& name : names) {
      const std::string_view written = text.substr(name.begin, name.end - name.begin);
      if (!name.sqlName.empty() && translated.find(written) == nullptr) {
        translated.add(written, name.sqlName);
      }
    }
    for (Name& name : names) {
      if (name.function) continue;
      const std::string_view* sqlName =
          translated.find(text.substr(name.begin, name.end - name.begin));
      if (sqlName != nullptr) name.sqlName = *sqlName;
    }
  }
  bool fits = true;
  for (const Name& name : names) fits = fits && name.sqlName.size() <= name.end - name.begin;
  PlacedText result =
      fits ? replacedInPlace(std::move(statement), names) : replaced(statement, names);
  trace::stage("translate", result.text);
  return result;
}

std::string translateFunctionNames(std::string_view statement) {
  return translateFunctionNames(PlacedText{std::string(statement), {}}).text;
}

}  // namespace cmdsql
