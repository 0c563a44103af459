// One verb of cmdsql with its arguments, from the command line, a script line or the REPL.
//
// Script and REPL lines are "VERB ARGUMENT".  The argument is the rest of the line as it stands
// (commands hold both kinds of quotes, so nothing is unquoted), except for the options that the
// verbs take at its end:
//   photo CMD -o FILE          the last " -o " splits CMD from FILE
//   write CMD --value V        the last " --value " splits CMD from V; V runs to the end of the
//   update CMD --value V       line, and a V written in double quotes loses them ("  " is two
//                              spaces, "" the empty value)
//   query SQL\G, record SQL\G   a trailing \G shows the result vertically
// Blank lines and lines whose first non-blank character is "#" are skipped.
#ifndef CMDSQL_TOOLS_CMDSQL_VERB_LINE_H_
#define CMDSQL_TOOLS_CMDSQL_VERB_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmdsql::tool {

enum class Verb {
  Read,
  Photo,
  Write,
  Insert,
  Update,
  Call,
  Vars,
  Record,
  Query,
  Run,
  Repl,
  Translate,
};

struct VerbLine {
  Verb verb = Verb::Read;
  std::string text;                  // the command, the values or the SQL, as the user wrote it
  std::optional<std::string> value;  // --value of write and update
  std::string outputFile;            // -o of photo; the script file of run
  bool vertical = false;             // query or record ended with \G
};

// The verb named `word`, or none.
std::optional<Verb> verbNamed(std::string_view word);

// The verb's name, and its line of help ("read CMD   evaluates a read command ...").
std::string_view verbName(Verb verb);
std::string_view verbHelp(Verb verb);

// Every verb's name, in the order of the help, for completion.
const std::vector<std::string_view>& verbNames();

// Checks the arguments that the verb needs; the message when they do not fit.
std::optional<std::string> checkVerbLine(const VerbLine& line);

// Takes a trailing "\G" (blanks and a ";" after it allowed) off the SQL of query or record;
// true when there was one: the result is shown vertically.
bool takeVerticalMark(std::string& sql);

enum class ScriptLineKind { Skip, Verb, Error };

// Reads a script or REPL line into `line`.  The verb repl is not allowed inside a script or the
// REPL, nor run inside a script (`allowRun`: the REPL runs scripts); `error` says why a line is
// refused.
ScriptLineKind parseScriptLine(std::string_view text, VerbLine& line, std::string& error,
                               bool allowRun = false);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_VERB_LINE_H_
