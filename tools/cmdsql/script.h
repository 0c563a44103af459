// Scripts (run FILE, standard input, -e lines) and the interactive loop (repl): lines of verbs
// run in one session, so the insert buffer, the variable values and the current record carry
// from line to line.
//
// A script file (and -e lines) is read whole and checked before its first line runs: a UTF-8
// byte-order mark at its start is skipped, every line must convert to GBK (the character that
// cannot is named with "FILE:LINE:") and be a verb line or one of the commands quit, help and
// trace on|off (tool_command.h).  Standard input runs each command as soon as its line has
// arrived, so a pipe's lines run while the pipe is still open; its lines are checked one by one.  A
// command goes on over the next line while it has a "{" not yet closed (the line break stays, as in
// SQL) or its line ends with "\" (the "\" and the line break go).  Lines are numbered from 1; a
// command is known by the line it begins on.
#ifndef CMDSQL_TOOLS_CMDSQL_SCRIPT_H_
#define CMDSQL_TOOLS_CMDSQL_SCRIPT_H_

#include <string>
#include <string_view>
#include <vector>

#include <functional>
#include <istream>
#include <optional>

#include "encoding.h"
#include "exit_status.h"
#include "session.h"
#include "tool_command.h"
#include "verb_line.h"

namespace cmdsql::tool {

struct ScriptLine {
  int number = 0;
  std::string text;  // as written, continuation lines joined, for --echo
  bool isVerb = false;
  VerbLine verb;
  std::optional<ToolCommandLine> command;  // quit, help or trace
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

class TraceSwitch;

struct ScriptSettings {
  bool echo = false;   // print each comment as it stands and each verb line as "cmdsql> LINE"
  bool force = false;  // go on after a line that failed
  TraceSwitch* trace = nullptr;  // for trace on|off; null when the trace cannot be switched
};

// Runs the verb lines.  Stops at the first line that fails and returns its status, unless
// `force`, which runs every line and returns the worst status; a lost connection, a statement
// cancelled with Ctrl-C and quit always stop.
ExitStatus runScript(const Script& script, Session& session, ScriptSettings settings);

// Runs the commands of `in` (standard input) as their lines arrive, named `name` in messages,
// with the same rules.  A line that cannot be read stops the run there with 2.
ExitStatus runStream(std::istream& in, const std::string& name, TerminalEncoding encoding,
                     Session& session, ScriptSettings settings);

// Runs quit, help or trace; false for quit.  Shared by scripts and the REPL.
bool runToolCommand(const ToolCommandLine& command, TraceSwitch* trace);

struct ReplSettings {
  bool force = false;                   // a script that run sources goes on after a line that fails
  bool warnLocale = false;              // typed non-ASCII text cannot be read: say so at the start
  std::string banner;                   // where the REPL is connected, for its first line
  std::function<std::string()> status;  // what status prints
  // use DB: false with the server's error in the second argument.
  std::function<bool(const std::string&, std::string&)> use;
  std::vector<std::string> functionNames;  // the dictionary's, for Tab ("数学_绝对值(")
};

// Reads verb lines with line editing and history until end of input or quit.  `trace` switches
// the library's trace for "trace on|off"; null when it cannot be switched.
ExitStatus runRepl(Session& session, ReplSettings settings, TraceSwitch* trace);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_SCRIPT_H_
