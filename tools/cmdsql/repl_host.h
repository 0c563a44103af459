// What the REPL shows of its host: the banner that says where it is connected, status, and use DB.
#ifndef CMDSQL_TOOLS_CMDSQL_REPL_HOST_H_
#define CMDSQL_TOOLS_CMDSQL_REPL_HOST_H_

#include <string>
#include <vector>

#include "connection.h"
#include "library.h"
#include "options.h"
#include "script.h"
#include "session.h"
#include "trace_switch.h"

namespace cmdsql::tool {

// The dictionary the library opens, by its rule: the setting CMDSQL_DICTIONARY, else 命令库.mdb
// in the current directory, else beside the library file.
std::string dictionaryInUse(const std::string& libraryFile);

// The names of the dictionary's functions as Tab completes them ("数学_绝对值("), in the
// terminal's encoding; none when the file cannot be read.
std::vector<std::string> dictionaryFunctionNames(const std::string& path,
                                                 TerminalEncoding encoding);

// Fills in the banner, status and use of `settings`.  They use the objects given, which must
// outlive the REPL; use DB also becomes the database a reconnect opens.
void describeReplHost(ReplSettings& settings, Options& options, const Library& library,
                      Connection& connection, const Session& session, const TraceSwitch* trace);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_REPL_HOST_H_
