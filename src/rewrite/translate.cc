// Chinese SQL-function names translated through the command dictionary.
//
// A prefixed name runs from a category prefix (one of categoryPrefixes, found byte-exact on
// character boundaries) up to, not including, the first "(" after it; the dictionary key is that
// name followed by "()", and its translation is the key's 英文名称 cut before the first "(" (the
// whole value when it has none).
//
// Every distinct prefixed name of the statement is looked up once, prefixes in their order and
// names in the order they first appear, and every occurrence of it is replaced by plain text
// replacement: inside longer names and quoted strings too.  Longer names are replaced before
// shorter ones, so that a name that begins another one ("数学_平方" and "数学_平方根") does not
// break it.  Choices for what the dictionary cannot translate:
// - a name the dictionary does not hold, or whose 英文名称 is empty, stays as written;
// - a prefix with no "(" anywhere after it is no name and stays as written.
// A dictionary that cannot be opened, or a lookup that fails, gives the empty text: the
// statement is dropped.
#include "rewrite/translate.h"

#include <algorithm>
#include <vector>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "db/dictionary.h"
#include "db/dictionary_failure.h"
#include "db/dictionary_settings.h"
#include "text/text.h"

namespace cmdsql {
namespace {

struct Translation {
  std::string name;
  std::string sqlName;
};

// The distinct prefixed names of the text, prefixes in their order, names in order of appearance.
TextList prefixedNames(std::string_view text) {
  TextList names;
  for (const std::string& prefix : libraryState().categoryPrefixes) {
    int position = findText(text, prefix);
    while (position > 0) {
      const int open = findText(text, "(", position + textLength(prefix));
      if (open < 0) break;
      std::string name = midText(text, position, open - position);
      if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(std::move(name));
      }
      position = findText(text, prefix, open + 1);
    }
  }
  return names;
}

// The SQL name for a prefixed name; the empty text when the dictionary does not translate it,
// nullopt when the lookup failed.
std::optional<std::string> lookUp(const std::string& name) {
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

}  // namespace

std::string translateFunctionNames(std::string_view statement) {
  const std::string path = db::dictionaryFilePath();
  const std::string password = db::dictionaryPassword();
  if (!db::openDictionary(path, password)) {
    trace::reason(concatTexts("the command dictionary cannot be opened: ",
                              db::dictionaryFailure(path, password)));
    return trace::stageResult("translate", {}, "the command dictionary cannot be opened");
  }

  std::vector<Translation> translations;
  for (std::string& name : prefixedNames(statement)) {
    std::optional<std::string> sqlName = lookUp(name);
    if (!sqlName) return trace::stageResult("translate", {}, "a dictionary lookup failed");
    if (!sqlName->empty()) translations.push_back({std::move(name), std::move(*sqlName)});
  }
  std::stable_sort(
      translations.begin(), translations.end(),
      [](const Translation& a, const Translation& b) { return a.name.size() > b.name.size(); });
  std::string work(statement);
  for (const Translation& translation : translations) {
    work = replaceText(work, translation.name, translation.sqlName);
  }
  return trace::stageResult("translate", std::move(work));
}

}  // namespace cmdsql
