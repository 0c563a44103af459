// The interactive loop, with line editing, verb completion and history through libedit.
#include <editline/readline.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interrupt.h"
#include "script.h"
#include "tool_command.h"
#include "trace_switch.h"

namespace cmdsql::tool {
namespace {

// The history file: the setting CMDSQL_HISTORY (empty: no history file), else ~/.cmdsql_history.
std::string historyFile() {
  if (const char* setting = std::getenv("CMDSQL_HISTORY")) return setting;
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::string(home) + "/.cmdsql_history" : "";
}

std::string withoutBlanksOrSemicolon(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return "";
  const std::size_t end = text.find_last_not_of(" \t;");
  return std::string(text.substr(start, end == std::string_view::npos ? 0 : end - start + 1));
}

// A line that mentions a password is not kept: it may hold one.  The Chinese words for one,
// 密码 and 口令, are looked for in UTF-8 and in GBK, for either terminal encoding.
bool mentionsSecret(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  for (std::string_view word :
       {std::string_view("PASSWORD"), std::string_view("IDENTIFIED"), std::string_view("PWD"),
        std::string_view("\xe5\xaf\x86\xe7\xa0\x81"), std::string_view("\xe5\x8f\xa3\xe4\xbb\xa4"),
        std::string_view("\xc3\xdc\xc2\xeb"), std::string_view("\xbf\xda\xc1\xee")}) {
    if (upper.find(word) != std::string::npos) return true;
  }
  return false;
}

// The words Tab completes at the start of a line: the verbs (but repl) and the commands.
const std::vector<std::string>& firstWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> all;
    for (std::string_view verb : verbNames()) {
      if (verb != "repl") all.emplace_back(verb);
    }
    for (std::string_view command : toolCommandNames()) all.emplace_back(command);
    return all;
  }();
  return words;
}

// The dictionary's function names ("数学_绝对值("), for completion inside a command.
std::vector<std::string>& functionNames() {
  static std::vector<std::string> names;
  return names;
}

const std::vector<std::string>* candidates = nullptr;

char* nextCandidate(const char* text, int state) {
  static std::size_t next = 0;
  if (state == 0) next = 0;
  const std::size_t length = std::strlen(text);
  while (candidates != nullptr && next < candidates->size()) {
    const std::string& word = (*candidates)[next++];
    if (word.compare(0, length, text) == 0) return strdup(word.c_str());
  }
  return nullptr;
}

// True when the word being completed is a file name: after run, source or \. at the start of
// the line, or after -o.
bool completesFileName(int start) {
  const std::string before(rl_line_buffer, static_cast<std::size_t>(start));
  const std::string line = withoutBlanksOrSemicolon(before);
  return line == "run" || line == "source" || line == "\\." ||
         (line.size() >= 3 && line.compare(line.size() - 3, 3, " -o") == 0);
}

// The verb or command at the start of a line, a file name after run, source and -o, and the
// dictionary's function names elsewhere.
char** complete(const char* text, int start, int) {
  rl_attempted_completion_over = 1;
  if (completesFileName(start)) {
    rl_attempted_completion_over = 0;  // libedit's own file name completion
    return nullptr;
  }
  candidates = start == 0 ? &firstWords() : &functionNames();
  rl_completion_append_character = start == 0 ? ' ' : '\0';  // a name goes on with its arguments
  return rl_completion_matches(text, nextCandidate);
}

// VERB --help; false for a line that is none.
bool showVerbHelp(const std::string& command) {
  const std::size_t space = command.find_first_of(" \t");
  if (space == std::string::npos || withoutBlanksOrSemicolon(command.substr(space)) != "--help")
    return false;
  const std::optional<Verb> verb = verbNamed(command.substr(0, space));
  if (!verb) return false;
  std::printf("%s\n", std::string(verbHelp(*verb)).c_str());
  return true;
}

// A line that ends in \c drops the command typed so far, as in the mysql client.
bool endsWithClear(std::string_view line) {
  const std::string text = withoutBlanksOrSemicolon(line);
  return text.size() >= 2 && text.compare(text.size() - 2, 2, "\\c") == 0;
}

// Runs a REPL-only command; false for quit.
bool runReplCommand(const ToolCommandLine& command, Session& session, const ReplSettings& settings,
                    TraceSwitch* trace) {
  switch (command.command) {
    case ToolCommand::Source: {
      Script script;
      std::string error;
      if (command.argument.empty()) {
        complain("source needs a file");
      } else if (!loadScript(command.argument, session.codec().encoding(), script, error)) {
        complain(error);
      } else {
        runScript(script, session, ScriptSettings{false, settings.force, trace});
      }
      return true;
    }
    case ToolCommand::Status:
      if (settings.status) std::fputs(settings.status().c_str(), stdout);
      return true;
    case ToolCommand::Use: {
      std::string error;
      if (!settings.use) return true;
      if (settings.use(command.argument, error)) {
        std::puts("Database changed");
      } else {
        complain(error);
      }
      return true;
    }
    default:
      return runToolCommand(command, trace);
  }
}

}  // namespace

ExitStatus runRepl(Session& session, ReplSettings settings, TraceSwitch* trace) {
  const bool terminal = isatty(STDIN_FILENO) != 0;
  const std::string history = terminal ? historyFile() : "";
  using_history();
  if (!history.empty()) read_history(history.c_str());
  rl_attempted_completion_function = complete;
  functionNames() = settings.functionNames;
  std::fputs(("cmdsql: " + (settings.banner.empty() ? "" : settings.banner + "; ") +
              "type help for the verbs and commands, quit to leave\n")
                 .c_str(),
             stderr);
  if (settings.warnLocale) {
    complain(
        "the terminal's locale is not UTF-8, so typed non-ASCII text cannot be read; set "
        "LANG=C.UTF-8 (or start cmdsql with --encoding=gbk on a GBK terminal)");
  }
  CommandJoiner joiner(session.codec().encoding());
  int lineNumber = 0;
  int firstLine = 0;  // of the command being read
  for (;;) {
    Interrupt::reset();
    char* input = nullptr;
    {
      const Interrupt::Typing typing;
      input = readline(joiner.pending() ? "    -> " : "cmdsql> ");
    }
    if (input == nullptr) {
      if (Interrupt::happened()) {
        // Ctrl-C: the line typed so far is dropped, the session goes on.
        std::fputs("^C\n", stdout);
        joiner.take();
        continue;
      }
      std::fputc('\n', stdout);  // Ctrl-D: end the prompt's line
      break;
    }
    std::string text(input);
    std::free(input);
    ++lineNumber;
    if (endsWithClear(text)) {
      joiner.take();
      continue;
    }
    if (!joiner.pending()) firstLine = lineNumber;
    if (!joiner.pending() && withoutBlanksOrSemicolon(text).empty()) continue;
    if (!joiner.add(text)) continue;
    const std::string command = joiner.take();
    if (!mentionsSecret(command) && terminal) add_history(command.c_str());
    if (const std::optional<ToolCommandLine> toolCommand = toolCommandOf(command)) {
      if (!runReplCommand(*toolCommand, session, settings, trace)) break;
      std::fflush(stdout);
      continue;
    }
    if (showVerbHelp(withoutBlanksOrSemicolon(command))) continue;
    VerbLine line;
    std::string error;
    switch (parseScriptLine(command, line, error, true)) {
      case ScriptLineKind::Skip:
        break;
      case ScriptLineKind::Error:
        complain(error);
        break;
      case ScriptLineKind::Verb:
        if (line.verb == Verb::Run) {
          runReplCommand(ToolCommandLine{ToolCommand::Source, line.outputFile}, session, settings,
                         trace);
        } else {
          const Interrupt::Running running;
          session.setLocation("stdin:" + std::to_string(firstLine));
          session.execute(line);
          session.setLocation("");
        }
        break;
    }
  }
  if (!history.empty()) write_history(history.c_str());
  return ExitStatus::Success;
}

}  // namespace cmdsql::tool
