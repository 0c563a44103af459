// Scripts (run FILE, standard input, -e lines) and the interactive loop (repl): lines of verbs
// run in one session, so the insert buffer, the variable values and the current record carry
// from line to line.
//
// A script is read whole and checked before its first line runs: a UTF-8 byte-order mark at its
// start is skipped, every line must convert to GBK (the character that cannot is named with
// "FILE:LINE:") and be a verb line.  A command goes on over the next line while it has a "{"
// not yet closed (the line break stays, as in SQL) or its line ends with "\" (the "\" and the
// line break go).  Lines are numbered from 1; a command is known by the line it begins on.
#ifndef CMDSQL_TOOLS_CMDSQL_SCRIPT_H_
#define CMDSQL_TOOLS_CMDSQL_SCRIPT_H_

#include <string>
#include <string_view>
#include <vector>

#include "encoding.h"
#include "exit_status.h"
#include "session.h"
#include "verb_line.h"

namespace cmdsql::tool {

struct ScriptLine {
  int number = 0;
  std::string text;  // as written, continuation lines joined, for --echo
  bool isVerb = false;
  VerbLine verb;
};

struct Script {
  std::string name;  // the file, "stdin" or "-e", for "FILE:LINE:"
  std::vector<ScriptLine> lines;
};

// Joins the physical lines of one command.
class CommandJoiner {
 public:
  explicit CommandJoiner(TerminalEncoding encoding) : encoding_(encoding) {}

  // Adds a line; true when the command is complete (then take() hands it over).
  bool add(std::string_view line);
  std::string take();
  bool pending() const { return !text_.empty() || open_ > 0; }
  // True while a "{" is still open.
  bool unbalanced() const { return open_ > 0; }

 private:
  TerminalEncoding encoding_;
  std::string text_;
  int open_ = 0;
};

// Reads the script at `path` ("-": standard input).  False with "FILE:LINE: reason" (or
// "FILE: reason") in `error`.
bool loadScript(const std::string& path, TerminalEncoding encoding, Script& script,
                std::string& error);

// Reads a script from its text, named `name` in messages.
bool parseScript(const std::string& name, std::string_view text, TerminalEncoding encoding,
                 Script& script, std::string& error);

struct ScriptSettings {
  bool echo = false;   // print each comment as it stands and each verb line as "cmdsql> LINE"
  bool force = false;  // go on after a line that failed
};

// Runs the verb lines.  Stops at the first line that fails and returns its status, unless
// `force`, which runs every line and returns the worst status; a lost connection always stops.
ExitStatus runScript(const Script& script, Session& session, ScriptSettings settings);

struct ReplSettings {
  bool force = false;       // a script that run sources goes on after a line that fails
  bool warnLocale = false;  // typed non-ASCII text cannot be read: say so at the start
};

class TraceSwitch;

// Reads verb lines with line editing and history until end of input or quit.  `trace` switches
// the library's trace for "trace on|off"; null when it cannot be switched.
ExitStatus runRepl(Session& session, ReplSettings settings, TraceSwitch* trace);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_SCRIPT_H_
