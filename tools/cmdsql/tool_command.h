// The commands of scripts and the REPL beside the verbs, as the mysql client has them:
//   quit, exit, \q        leave (a script stops there, with the status so far)
//   help [NAME], \h, ?    the help, or the line of one verb or command
//   trace on|off          switch the library's trace
// and, in the REPL only:
//   source FILE, \. FILE  run a script (as run FILE)
//   status, \s            the connection, the library, the dictionary and the session's state
//   use DB                make DB the connection's default database
// A trailing ";" is dropped, as the mysql client drops it.
#ifndef CMDSQL_TOOLS_CMDSQL_TOOL_COMMAND_H_
#define CMDSQL_TOOLS_CMDSQL_TOOL_COMMAND_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmdsql::tool {

enum class ToolCommand { Quit, Help, Trace, Source, Status, Use };

struct ToolCommandLine {
  ToolCommand command = ToolCommand::Help;
  std::string argument;  // the NAME of help, "on" or "off", the FILE, the DB; trimmed
};

// The tool command a line holds, or none when it holds a verb (or nothing known).
std::optional<ToolCommandLine> toolCommandOf(std::string_view line);

// True for the commands a script may hold; the others belong to the REPL.
bool allowedInScripts(ToolCommand command);

// The line of help of a verb or a command named `name` ("trace", "source", "\s"...); none for
// an unknown name.
std::optional<std::string> helpLineOf(std::string_view name);

// The help that help alone prints in scripts and the REPL.
const char* commandsHelp();

// The names of the commands, for completion.
const std::vector<std::string_view>& toolCommandNames();

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_TOOL_COMMAND_H_
