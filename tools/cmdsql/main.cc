// cmdsql: a host of libcmdsql for the command line.  See options.h for the command line,
// script.h for scripts and the REPL, and session.h for what each verb prints.
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "cmdsql/cmdsql.h"
#include "cmdsql/mysql_support.h"
#include "connection.h"
#include "dry_run.h"
#include "encoding.h"
#include "exit_status.h"
#include "interrupt.h"
#include "library.h"
#include "options.h"
#include "output.h"
#include "repl_host.h"
#include "script.h"
#include "session.h"
#include "trace_switch.h"
#include "translate_verb.h"

namespace cmdsql::tool {
namespace {

void setIfUnset(const char* name, const char* value) {
  const char* current = std::getenv(name);
  if (current == nullptr || *current == '\0') setenv(name, value, 1);
}

bool settingOn(const char* value) {
  return value != nullptr && *value != '\0' && std::string(value) != "0" &&
         std::string(value) != "off";
}

// The library reads its trace settings on its first call, so they are set before it is loaded.
// The REPL and scripts switch the trace with "trace on|off" through `traceSwitch`, unless the
// setting CMDSQL_TRACE was given from outside.
bool configureTrace(const Options& options, TraceSwitch& traceSwitch, bool& switchable,
                    std::string& error) {
  if (options.encoding == TerminalEncoding::Gbk) setIfUnset("CMDSQL_TRACE_ENCODING", "gbk");
  const bool fromOutside = !options.trace && settingOn(std::getenv("CMDSQL_TRACE"));
  // The REPL and scripts switch it with trace on|off.
  const bool scripted = options.verb.verb == Verb::Repl || options.verb.verb == Verb::Run ||
                        !options.executes.empty();
  if (scripted && !fromOutside) {
    switchable = true;
    return traceSwitch.open(options.trace, options.trace.has_value() || options.dryRun, error);
  }
  if (options.trace) {
    setenv("CMDSQL_TRACE", options.trace->c_str(), 1);
  } else if (options.dryRun) {
    // A dry run shows the statements that would have run.
    setIfUnset("CMDSQL_TRACE", "stderr");
  }
  return true;
}

// --vars and --record, before the verb; a failure stops the run.  Quiet unless --verbose.
ExitStatus applyStartOptions(const Options& options, Session& session) {
  session.setQuiet(!options.verbose);
  ExitStatus status = ExitStatus::Success;
  if (options.variables) {
    session.setLocation("--vars");
    status = session.execute(VerbLine{Verb::Vars, *options.variables, std::nullopt, ""});
  }
  if (status == ExitStatus::Success && options.record) {
    session.setLocation("--record");
    status = session.execute(VerbLine{Verb::Record, *options.record, std::nullopt, ""});
  }
  session.setLocation("");
  session.setQuiet(false);
  return status;
}

std::string settingText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "(not set)" : "\"" + std::string(value) + "\"";
}

// What --print-settings prints, and the end of --help.
std::string settingsText(const Options& options) {
  Library library;
  std::string error;
  const std::string libraryFile =
      library.open(libraryPath(options.library), error) ? library.path() : "";
  std::string text;
  text += "library          " + (libraryFile.empty() ? "cannot be loaded: " + error : libraryFile) +
          "\n";
  const std::string dictionary = dictionaryInUse(libraryFile);
  struct stat info {};
  const bool found = stat(dictionary.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  text += "dictionary       " + dictionary + (found ? "" : " (not found)") + "\n";
  text += "CMDSQL_DICTIONARY           " + settingText("CMDSQL_DICTIONARY") + "\n";
  text +=
      std::string("CMDSQL_DICTIONARY_PASSWORD  ") +
      (std::getenv("CMDSQL_DICTIONARY_PASSWORD") != nullptr ? "(set)" : "(not set: the default)") +
      "\n";
  text += "CMDSQL_DICTIONARY_CODEPAGE  " + settingText("CMDSQL_DICTIONARY_CODEPAGE") + "\n";
  text += "CMDSQL_TRACE                " + settingText("CMDSQL_TRACE") + "\n";
  text += "CMDSQL_LIBRARY              " + settingText("CMDSQL_LIBRARY") + "\n";
  return text;
}

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::string(codeset) == "UTF-8" || std::string(codeset) == "utf8");
}

// Reads the script a run, -e or standard input gives, before anything runs.
bool loadInput(const Options& options, Script& script, std::string& error) {
  if (!options.executes.empty()) {
    std::string text;
    for (const std::string& line : options.executes) text += line + "\n";
    return parseScript("-e", text, options.encoding, script, error);
  }
  // Standard input runs as it arrives (runStream).
  return options.verb.verb != Verb::Run || options.verb.outputFile == "-" ||
         loadScript(options.verb.outputFile, options.encoding, script, error);
}

int wipeAndReturn(Options& options, ExitStatus status) {
  if (options.connection.password) {
    options.connection.password->assign(options.connection.password->size(), '\0');
    options.connection.password.reset();
  }
  return static_cast<int>(status);
}

// --version, --print-defaults, --help and --print-settings, which need no server: the status to
// exit with, or none to go on.
std::optional<int> printInformation(const Options& options) {
  if (options.version) {
    std::printf("cmdsql %s\n", CMDSQL_VERSION);
    return 0;
  }
  if (options.printDefaults) {
    std::string error;
    const std::string arguments = optionFileArguments(options, error);
    if (!error.empty()) {
      complain(error);
      return static_cast<int>(ExitStatus::Usage);
    }
    std::printf("cmdsql would have been started with the following arguments:\n%s",
                arguments.c_str());
    return 0;
  }
  if (options.help) {
    if (options.helpLine) {
      std::printf("%s\n", options.helpLine->c_str());
    } else {
      std::fputs(usageText(), stdout);
      std::printf("\nNow (cmdsql --print-settings):\n%s", settingsText(options).c_str());
    }
    return 0;
  }
  if (options.printSettings) {
    std::fputs(settingsText(options).c_str(), stdout);
    return 0;
  }
  return std::nullopt;
}

// What the run needs before it connects: the option files, the whole script, the trace and the
// password.  A failure is complained of; its status is returned.
struct Preparation {
  Script script;
  TraceSwitch traceSwitch;
  bool traceSwitchable = false;
  bool warnLocale = false;
};

std::optional<ExitStatus> prepare(Options& options, Preparation& preparation) {
  std::string error;
  if (!applyOptionFiles(options, error)) {
    complain(error);
    return ExitStatus::Usage;
  }
  if (options.verb.verb == Verb::Repl) std::setlocale(LC_CTYPE, "");  // for libedit's input
  preparation.warnLocale =
      options.verb.verb == Verb::Repl && !options.encodingGiven && !localeIsUtf8();
  if (!loadInput(options, preparation.script, error) ||
      !configureTrace(options, preparation.traceSwitch, preparation.traceSwitchable, error)) {
    complain(error);
    return ExitStatus::Usage;
  }
  // The library keeps the server's warnings of each statement it sends among its own warnings,
  // which every verb prints.
  if (options.showWarnings) setenv("CMDSQL_SERVER_WARNINGS", "1", 1);
  if (options.tee && !openTee(*options.tee, error)) {
    complain(error);
    return ExitStatus::Usage;
  }
  if (options.connection.askPassword) {
    options.connection.password = askPassword();
    if (!options.connection.password) {
      complain("no password could be read");
      return ExitStatus::CannotConnect;
    }
  }
  return std::nullopt;
}

// A lost connection is reported; the REPL reconnects at once, a script stops.
std::function<bool()> lostConnectionReporter(Connection& connection, const Options& options) {
  return [&connection, &options]() {
    if (!connection.lost()) return false;
    std::string message = "lost the connection to the server: " + connection.lastError();
    if (options.verb.verb == Verb::Repl && !options.dryRun) {
      std::string reconnectError;
      message += connection.reopen(options.connection, reconnectError)
                     ? "; reconnected"
                     : "; cannot reconnect: " + reconnectError;
    }
    complain(message);
    return true;
  };
}

// The verb, a script or the REPL, after --vars and --record.
ExitStatus runVerb(const Options& options, Preparation& preparation, const ReplSettings& repl,
                   Session& session) {
  const ExitStatus status = applyStartOptions(options, session);
  if (status != ExitStatus::Success) return status;
  const ScriptSettings scriptSettings{
      options.echo, options.force,
      preparation.traceSwitchable ? &preparation.traceSwitch : nullptr};
  switch (options.verb.verb) {
    case Verb::Run:
      if (options.verb.outputFile == "-") {
        return runStream(std::cin, "stdin", options.encoding, session, scriptSettings);
      }
      return runScript(preparation.script, session, scriptSettings);
    case Verb::Repl:
      return runRepl(session, repl, scriptSettings.trace);
    default:
      if (!options.executes.empty()) return runScript(preparation.script, session, scriptSettings);
      const Interrupt::Running running;
      return session.execute(options.verb);
  }
}

// Connects, runs the verb inside the dry run's transaction if there is one, and leaves.
ExitStatus connectAndRun(Options& options, Preparation& preparation) {
  Library library;
  std::string error;
  if (!library.open(libraryPath(options.library), error)) {
    complain("cannot load libcmdsql: " + error);
    return ExitStatus::Usage;
  }
  Connection connection;
  if (!connection.open(options.connection, error)) {
    complain("cannot connect: " + error);
    return ExitStatus::CannotConnect;
  }
  // The login is kept to the end: Ctrl-C cancels a statement on a second connection, and the
  // REPL reconnects.
  const bool repl = options.verb.verb == Verb::Repl;

  const Exports& exports = library.exports();
  exports.loadWindow();
  DryRun dryRun(connection);
  if (options.dryRun && !dryRun.begin()) {
    exports.destroyWindow();
    return ExitStatus::False;
  }
  const TextCodec codec(options.encoding);
  ExitStatus status = ExitStatus::Success;
  {
    SessionSettings settings;
    settings.failEmpty = options.failEmpty;
    settings.showWarnings = options.showWarnings;
    settings.format.format = options.format.value_or(
        isatty(STDOUT_FILENO) != 0 ? ResultFormat::Table : ResultFormat::Batch);
    settings.format.columnNames = !options.skipColumnNames;
    settings.format.raw = options.raw;
    settings.interactive = repl;
    settings.verbose = options.verbose;
    Session session(
        exports, codec, [&connection] { return connection.handle(); }, settings,
        lostConnectionReporter(connection, options));
    Interrupt::install(
        [&connection, &options] {
          std::string cancelError;
          if (!cancelStatement(options.connection, connection.threadId(), cancelError)) {
            complain("cannot cancel the statement: " + cancelError);
          }
        },
        !repl);
    ReplSettings replSettings;
    replSettings.force = options.force;
    replSettings.warnLocale = preparation.warnLocale;
    if (repl) {
      describeReplHost(replSettings, options, library, connection, session,
                       preparation.traceSwitchable ? &preparation.traceSwitch : nullptr);
    }
    status = runVerb(options, preparation, replSettings, session);
    Interrupt::uninstall();
  }
  if (options.dryRun && !dryRun.end()) status = worse(status, ExitStatus::False);
  exports.destroyWindow();
  return status;
}

int run(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) {
    complain(error + " (cmdsql --help shows the usage)");
    return static_cast<int>(ExitStatus::Usage);
  }
  if (const std::optional<int> status = printInformation(options)) return *status;
  if (options.verb.verb == Verb::Translate) {  // needs no server, nor a password
    if (!applyOptionFiles(options, error)) {
      complain(error);
      return static_cast<int>(ExitStatus::Usage);
    }
    Library library;
    const std::string libraryFile =
        library.open(libraryPath(options.library), error) ? library.path() : "";
    return wipeAndReturn(options, translateCommand(options, dictionaryInUse(libraryFile)));
  }
  Preparation preparation;
  if (const std::optional<ExitStatus> failed = prepare(options, preparation)) {
    return wipeAndReturn(options, *failed);
  }
  return wipeAndReturn(options, connectAndRun(options, preparation));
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
  return static_cast<int>(cmdsql::tool::ExitStatus::False);
}
