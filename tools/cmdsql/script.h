// Scripts (run FILE) and the interactive loop (repl): lines of verbs run in one session, so the
// insert buffer, the variable values and the current record carry from line to line.
#ifndef CMDSQL_TOOLS_CMDSQL_SCRIPT_H_
#define CMDSQL_TOOLS_CMDSQL_SCRIPT_H_

#include <string>
#include <vector>

#include "exit_status.h"
#include "session.h"
#include "verb_line.h"

namespace cmdsql::tool {

struct ScriptLine {
  int number = 0;
  std::string text;  // as written, for --echo
  bool isVerb = false;
  VerbLine verb;
};

// Reads and checks the whole script before anything runs.  False with "FILE:LINE: reason" in
// `error` when the file cannot be read or a line is not a verb line.
bool loadScript(const std::string& path, std::vector<ScriptLine>& lines, std::string& error);

// Runs every verb line, also after one that failed, and returns the worst status.  With `echo`
// each comment is printed as it stands and each verb line as "cmdsql> LINE" before its result.
ExitStatus runScript(const std::vector<ScriptLine>& lines, Session& session, bool echo);

// Reads verb lines with line editing and history until end of input or "quit".
ExitStatus runRepl(Session& session);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_SCRIPT_H_
