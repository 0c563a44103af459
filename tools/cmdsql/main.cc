// cmdsql: a host of libcmdsql for the command line.  See options.h for the command line,
// verb_line.h for script lines and session.h for what each verb prints.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "cmdsql/mysql_support.h"
#include "connection.h"
#include "dry_run.h"
#include "encoding.h"
#include "exit_status.h"
#include "library.h"
#include "options.h"
#include "script.h"
#include "session.h"

namespace cmdsql::tool {
namespace {

void setIfUnset(const char* name, const char* value) {
  const char* current = std::getenv(name);
  if (current == nullptr || *current == '\0') setenv(name, value, 1);
}

// The library reads its trace settings on its first call, so they are set before it is loaded.
void configureTrace(const Options& options) {
  if (options.trace) {
    setenv("CMDSQL_TRACE", options.trace->c_str(), 1);
  } else if (options.dryRun) {
    // A dry run shows the statements that would have run.
    setIfUnset("CMDSQL_TRACE", "stderr");
  }
  if (options.encoding == TerminalEncoding::kGbk) setIfUnset("CMDSQL_TRACE_ENCODING", "gbk");
}

ExitStatus applyStartOptions(const Options& options, Session& session) {
  ExitStatus status = ExitStatus::kSuccess;
  if (options.variables) {
    VerbLine line{Verb::kVars, *options.variables, std::nullopt, ""};
    status = worse(status, session.execute(line));
  }
  if (options.record) {
    VerbLine line{Verb::kRecord, *options.record, std::nullopt, ""};
    status = worse(status, session.execute(line));
  }
  return status;
}

int run(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) {
    complain(error + " (cmdsql --help shows the usage)");
    return static_cast<int>(ExitStatus::kUsage);
  }
  if (options.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  std::vector<ScriptLine> script;
  if (options.verb.verb == Verb::kRun && !loadScript(options.verb.outputFile, script, error)) {
    complain(error);
    return static_cast<int>(ExitStatus::kUsage);
  }
  if (options.verb.verb == Verb::kRepl) std::setlocale(LC_CTYPE, "");  // for libedit's input
  configureTrace(options);

  if (options.connection.askPassword) {
    options.connection.password = askPassword();
    if (!options.connection.password) {
      complain("no password could be read");
      return static_cast<int>(ExitStatus::kCannotConnect);
    }
  }
  Library library;
  if (!library.open(libraryPath(options.library), error)) {
    complain("cannot load libcmdsql: " + error);
    return static_cast<int>(ExitStatus::kUsage);
  }
  Connection connection;
  const bool connected = connection.open(options.connection, error);
  if (options.connection.password) {
    options.connection.password->assign(options.connection.password->size(), '\0');
    options.connection.password.reset();
  }
  if (!connected) {
    complain("cannot connect: " + error);
    return static_cast<int>(ExitStatus::kCannotConnect);
  }

  const Exports& exports = library.exports();
  exports.loadWindow();
  DryRun dryRun(connection);
  if (options.dryRun && !dryRun.begin()) {
    exports.destroyWindow();
    return static_cast<int>(ExitStatus::kFalse);
  }

  const TextCodec codec(options.encoding);
  ExitStatus status = ExitStatus::kSuccess;
  {
    SessionSettings settings;
    settings.failEmpty = options.failEmpty;
    settings.interactive = options.verb.verb == Verb::kRepl;
    Session session(exports, codec, connection.handle(), settings);
    status = applyStartOptions(options, session);
    switch (options.verb.verb) {
      case Verb::kRun:
        status = worse(status, runScript(script, session, options.echo));
        break;
      case Verb::kRepl:
        status = worse(status, runRepl(session));
        break;
      default:
        status = worse(status, session.execute(options.verb));
        break;
    }
  }
  if (options.dryRun && !dryRun.end()) status = worse(status, ExitStatus::kFalse);
  exports.destroyWindow();
  return static_cast<int>(status);
}

}  // namespace
}  // namespace cmdsql::tool

int main(int argc, char** argv) {
  // A reader that goes away (cmdsql ... | head) ends the output, not the program with a signal.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return cmdsql::tool::run(argc, argv);
  } catch (const std::exception& e) {
    cmdsql::tool::complain(std::string("internal error: ") + e.what());
  } catch (...) {
    cmdsql::tool::complain("internal error");
  }
  return static_cast<int>(cmdsql::tool::ExitStatus::kFalse);
}
