// cmdsql: a host of libcmdsql for the command line.  See options.h for the command line,
// verb_line.h for script lines and session.h for what each verb prints.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <mysql.h>
#include <mysqld_error.h>

#include "cmdsql/mysql_support.h"
#include "connection.h"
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

bool runStatement(const Connection& connection, const char* sql) {
  return cmdsql_mysql_execute_statement(connection.handle(), sql,
                                        std::char_traits<char>::length(sql)) != 0;
}

// A dry run is one transaction with autocommit off, guarded by the MySQL support component: once
// the server has ended it (rolled it back after a deadlock, a lock-wait timeout or a conflict on a
// cluster, or committed it implicitly), no further statement is sent, so nothing runs outside it.
bool beginDryRun(const Connection& connection) {
  if (!runStatement(connection, "SET autocommit=0") ||
      !runStatement(connection, "START TRANSACTION")) {
    complain("dry run: cannot start a transaction: " +
             std::string(cmdsql_mysql_last_error(connection.handle())));
    return false;
  }
  cmdsql_mysql_guard_transaction(connection.handle(), 1);
  return true;
}

// What became of the statements when the server ended the dry run's transaction after
// statement `endedAt` (counted over every statement sent, the library's reads included).
std::string endedTransactionText(int64_t endedAt, unsigned error) {
  const std::string n = std::to_string(endedAt);
  const std::string stopped = "; the dry run stopped there and sent no later statement";
  if (error == 0) {
    return "dry run: statement " + n + " committed the transaction (it commits implicitly): " +
           (endedAt > 1 ? "statements 1 to " + n + " were" : "it was") + " committed" + stopped;
  }
  const std::string failed = "dry run: statement " + n + " failed with error " +
                             std::to_string(error) + " and ended the transaction";
  if (error == ER_LOCK_DEADLOCK || error == ER_LOCK_WAIT_TIMEOUT) {
    return failed + ": the server rolled it back, nothing was committed" + stopped;
  }
  return failed +
         (endedAt > 1
              ? ": statements 1 to " + std::to_string(endedAt - 1) + " may have been committed"
              : "") +
         stopped;
}

// Rolls back everything the dry run did and says what may have been kept; false when the
// transaction did not last to the end.
bool endDryRun(const Connection& connection) {
  int64_t statements = 0;
  int64_t endedAt = 0;
  unsigned error = 0;
  cmdsql_mysql_guard_state(connection.handle(), &statements, &endedAt, &error);
  cmdsql_mysql_guard_transaction(connection.handle(), 0);
  const bool rolledBack = runStatement(connection, "ROLLBACK");
  if (endedAt != 0) {
    complain(endedTransactionText(endedAt, error));
    return false;
  }
  if (!rolledBack) {
    complain("dry run: the rollback failed: " +
             std::string(cmdsql_mysql_last_error(connection.handle())));
    return false;
  }
  if (mysql_warning_count(connection.mysql()) > 0) {
    complain("dry run: some changes could not be rolled back (tables without transactions)");
  } else {
    complain("dry run: rolled back, nothing changed");
  }
  return true;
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
  if (options.dryRun && !beginDryRun(connection)) {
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
  if (options.dryRun && !endDryRun(connection)) status = worse(status, ExitStatus::kFalse);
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
