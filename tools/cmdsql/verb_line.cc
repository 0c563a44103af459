/*
 * Turns one line of typed or scripted text into a checked VerbLine, with a constant table as the
 * one source for the names, help and lookup of verbs. parseScriptLine drops the line break, finds
 * the verb, refuses the ones not allowed in its context, takes the verb's options off the end of
 * the argument, and passes the result to checkVerbLine. That check reads only the finished
 * VerbLine, so it also works on one that was filled in some other way.
 */
#include "verb_line.h"

#include <array>
#include <utility>

namespace cmdsql::tool {
namespace {

struct VerbSpec {
  std::string_view name;
  Verb verb;
  std::string_view help;
};

// The order here is the order of verbNames, and the first entry is also what specOf falls back to.
// Keep the array size equal to the number of entries: a larger size would still compile and leave
// entries with an empty name, which verbNamed would match for an empty word.
constexpr std::array<VerbSpec, 12> kVerbs = {{
    {"read", Verb::Read, "read CMD                 evaluates a read command and prints its text"},
    {"photo", Verb::Photo,
     "photo CMD -o FILE        saves the BLOB a read command selects to FILE (- : stdout)"},
    {"write", Verb::Write,
     "write CMD [--value V]    collects the Insert statements of CMD in the insert buffer"},
    {"insert", Verb::Insert, "insert                   executes the insert buffer"},
    {"update", Verb::Update, "update CMD [--value V]   runs the Update statements of CMD"},
    {"call", Verb::Call,
     "call CMD                 runs the Call statements of CMD, prints the last answer"},
    {"vars", Verb::Vars, "vars A,B,C               sets the variable values, prints their number"},
    {"record", Verb::Record,
     "record SQL               makes the first row of a query the current record, shows it"},
    {"query", Verb::Query, "query SQL                runs a query and shows its whole result"},
    {"translate", Verb::Translate,
     "translate CMD            shows CMD with the dictionary's function names translated"},
    {"run", Verb::Run, "run FILE                 runs a script of verb lines (- : standard input)"},
    {"repl", Verb::Repl, "repl                     the verbs typed interactively"},
}};

// Searches instead of indexing by the enum value, because the table and the enum are ordered
// differently. A value without an entry gets the one for read, so the reference is valid in either
// case.
const VerbSpec& specOf(Verb verb) {
  for (const VerbSpec& spec : kVerbs) {
    if (spec.verb == verb) return spec;
  }
  return kVerbs[0];
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view withoutLineBreak(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Splits `text` at the last occurrence of `marker`: the part before it stays in `text`, the part
// after it is returned.  None when the marker does not occur.
std::optional<std::string> takeTrailingOption(std::string& text, std::string_view marker) {
  // The last occurrence counts, so a command may contain the marker itself: "a -o b -o c" gives "a
  // -o b" and "c".
  const std::size_t at = text.rfind(marker);
  if (at == std::string::npos) return std::nullopt;
  std::string value = text.substr(at + marker.size());
  text.erase(at);
  return value;
}

std::string withoutDoubleQuotes(std::string value) {
  // The size test keeps a lone double quote as it is, since one character would otherwise match as
  // both the opening and the closing quote.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string withoutBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::optional<Verb> verbNamed(std::string_view word) {
  for (const VerbSpec& spec : kVerbs) {
    if (spec.name == word) return spec.verb;
  }
  return std::nullopt;
}

std::string_view verbName(Verb verb) {
  return specOf(verb).name;
}

std::string_view verbHelp(Verb verb) {
  return specOf(verb).help;
}

const std::vector<std::string_view>& verbNames() {
  // Built on the first call and kept for the life of the program, so callers may hold on to the
  // reference. The views point into the string literals of the table.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const VerbSpec& spec : kVerbs) all.push_back(spec.name);
    return all;
  }();
  return names;
}

std::optional<std::string> checkVerbLine(const VerbLine& line) {
  switch (line.verb) {
    case Verb::Photo:
      if (line.outputFile.empty()) return "photo needs -o FILE";
      break;
    case Verb::Insert:
      if (!line.text.empty()) return "insert takes no argument";
      break;
    case Verb::Record:
    case Verb::Query:
      if (line.text.empty()) return std::string(verbName(line.verb)) + " needs an SQL query";
      break;
    case Verb::Translate:
      if (line.text.empty()) return "translate needs a command";
      break;
    case Verb::Read:
    case Verb::Call:
    case Verb::Write:
    case Verb::Update:
      if (line.text.empty()) return std::string(verbName(line.verb)) + " needs a command";
      break;
    case Verb::Vars:
      if (line.text.empty()) return "vars needs the values (A,B,C)";
      break;
    case Verb::Run:
      if (line.outputFile.empty()) return "run needs a script file";
      break;
    default:
      break;
  }
  // Reached only when the verb has its required argument, so a missing command is reported before
  // a misplaced --value. An empty value counts as given, because the test is for presence and not
  // for content.
  if (line.value && line.verb != Verb::Write && line.verb != Verb::Update) {
    return "--value belongs to write and update";
  }
  return std::nullopt;
}

bool takeVerticalMark(std::string& sql) {
  std::size_t end = sql.find_last_not_of(" \t;");
  // With "select 1\G ;" the last character that is not a blank or ";" is the G at 9, the two
  // characters from 8 match, and the erase leaves "select 1". The test for end < 1 keeps end - 1
  // from wrapping around when only one character remains.
  if (end == std::string::npos || end < 1 || sql.compare(end - 1, 2, "\\G") != 0) return false;
  sql.erase(end - 1);
  return true;
}

ScriptLineKind parseScriptLine(std::string_view text, VerbLine& line, std::string& error,
                               bool allowRun) {
  // Must come first: a carriage return is not a blank here, so it would otherwise stick to the
  // verb, the file name or the value.
  text = withoutLineBreak(text);
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  if (start == text.size() || text[start] == '#') return ScriptLineKind::Skip;

  std::size_t end = start;
  while (end < text.size() && !isBlank(text[end])) ++end;
  const std::string_view word = text.substr(start, end - start);
  const std::optional<Verb> verb = verbNamed(word);
  if (!verb) {
    error = "unknown verb \"" + std::string(word) + "\"";
    return ScriptLineKind::Error;
  }
  if (*verb == Verb::Repl || (*verb == Verb::Run && !allowRun)) {
    // allowRun also selects the wording, as it is set for the REPL and not for scripts.
    error = std::string(word) +
            (allowRun ? " cannot be used inside the REPL" : " cannot be used inside a script");
    return ScriptLineKind::Error;
  }
  while (end < text.size() && isBlank(text[end])) ++end;

  // Clears what an earlier line left in a reused VerbLine. Skipped lines and refused verbs return
  // before this and leave it untouched, while a line that fails the check below has already
  // overwritten it.
  line = VerbLine{};
  line.verb = *verb;
  line.text = std::string(text.substr(end));
  if (*verb == Verb::Photo) {
    if (std::optional<std::string> file = takeTrailingOption(line.text, " -o ")) {
      line.outputFile = withoutBlanks(*file);
    }
  } else if (*verb == Verb::Write || *verb == Verb::Update) {
    if (std::optional<std::string> value = takeTrailingOption(line.text, " --value ")) {
      line.value = withoutDoubleQuotes(*value);
    }
  } else if (*verb == Verb::Query || *verb == Verb::Record) {
    line.vertical = takeVerticalMark(line.text);
  } else if (*verb == Verb::Insert) {
    line.text = withoutBlanks(line.text);
  } else if (*verb == Verb::Run) {
    // The argument of run is a file name, so it moves to outputFile, the field that checkVerbLine
    // tests for this verb.
    line.outputFile = withoutBlanks(line.text);
    line.text.clear();
  }
  // Runs after the options are split off, so "query \G" is refused for its empty SQL.
  if (std::optional<std::string> problem = checkVerbLine(line)) {
    error = *problem;
    return ScriptLineKind::Error;
  }
  return ScriptLineKind::Verb;
}

}  // namespace cmdsql::tool
