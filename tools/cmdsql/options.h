// The command line of cmdsql.
//
//   cmdsql [OPTIONS] VERB [ARGUMENTS]
//   cmdsql [OPTIONS] -e "VERB ARGUMENTS" [-e ...]
//   cmdsql [OPTIONS] < SCRIPT          (no verb: standard input; on a terminal, the REPL)
//
// The connection options follow the mysql client: -h HOST, -P PORT, -u USER, -p[PASSWORD]
// (without an attached value: asked for on the terminal without echo), -D DATABASE, -S SOCKET,
// their long forms (--host=HOST or --host HOST, ..., --password[=PASSWORD]), and the [client] and
// [cmdsql] groups of the usual option files (option_file.h), of the one file --defaults-file=FILE
// names, plus the file --defaults-extra-file=FILE names; --no-defaults reads none.  Options
// given on the command line win over option files.  A password given on the command line is
// blanked in the process's argument list as soon as it has been read.
//
// The verb's words (everything that is not an option) are joined with single spaces, so an
// unquoted command still arrives whole; "--" ends the options.
#ifndef CMDSQL_TOOLS_CMDSQL_OPTIONS_H_
#define CMDSQL_TOOLS_CMDSQL_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "encoding.h"
#include "result_format.h"
#include "verb_line.h"

namespace cmdsql::tool {

struct ConnectionOptions {
  std::optional<std::string> host;
  std::optional<unsigned> port;
  std::optional<std::string> user;
  std::optional<std::string> password;
  bool askPassword = false;
  std::optional<std::string> database;
  std::optional<std::string> socket;
  std::optional<std::string> defaultsFile;
  std::optional<std::string> defaultsExtraFile;
  bool noDefaults = false;
};

struct Options {
  ConnectionOptions connection;
  std::optional<std::string> trace;  // "stderr" or a file path
  TerminalEncoding encoding = TerminalEncoding::Utf8;
  bool encodingGiven = false;
  bool failEmpty = false;
  bool showWarnings = false;
  std::optional<ResultFormat> format;  // -t, -B, -E; else table on a terminal, batch otherwise
  bool skipColumnNames = false;        // -N
  bool raw = false;                    // -r
  std::optional<std::string> tee;      // --tee FILE
  bool dryRun = false;
  bool echo = false;
  bool force = false;    // a script goes on after a failing line
  bool verbose = false;  // --vars and --record print their results too
  bool help = false;
  std::optional<std::string> helpLine;  // help NAME, VERB --help: the line of that verb or command
  bool version = false;
  bool printSettings = false;
  bool printDefaults = false;
  std::string library;
  std::optional<std::string> variables;  // --vars, set before the verb runs
  std::optional<std::string> record;     // --record, run before the verb runs
  std::vector<std::string> executes;     // -e lines, run as a script
  VerbLine verb;
};

// Reads the command line into `options`.  False with the message in `error` on a usage error.
// Blanks password values in `argv`.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// Reads the cmdsql options of the [cmdsql] option-file group (encoding, trace, force, ...) and
// the connection options the file gives, without overriding what the command line set.  False
// with the message in `error` when a value is refused or a named option file cannot be read.
bool applyOptionFiles(Options& options, std::string& error);

// What --print-defaults prints: the options the option files give, one a line, passwords hidden;
// the empty text with `error` set when a named file cannot be read.
std::string optionFileArguments(const Options& options, std::string& error);

// The text --help prints.
const char* usageText();

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_OPTIONS_H_
