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
#include "trace_switch.h"

namespace cmdsql::tool {
namespace {

const char kHelp[] =
    "Verbs (help VERB or VERB --help for one):\n"
    "  read CMD | photo CMD -o FILE | write CMD [--value V] | insert |\n"
    "  update CMD [--value V] | call CMD | vars A,B,C | record SQL | run FILE\n"
    "The insert buffer, the variables and the current record stay from line to line.  A command\n"
    "goes on over the next line while a { is open or its line ends with \\.\n"
    "trace on|off switches the library's trace; Ctrl-C cancels the line or the statement\n"
    "running; quit, exit, \\q or Ctrl-D leaves.\n";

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

char* verbCandidate(const char* text, int state) {
  static std::size_t next = 0;
  if (state == 0) next = 0;
  const std::vector<std::string_view>& names = verbNames();
  const std::size_t length = std::strlen(text);
  for (; next < names.size(); ++next) {
    if (names[next] != "repl" && names[next].substr(0, length) == text) {
      return strdup(std::string(names[next++]).c_str());
    }
  }
  return nullptr;
}

// Completes the verb, the first word of a line only.
char** completeVerb(const char* text, int start, int) {
  rl_attempted_completion_over = 1;
  if (start != 0) return nullptr;
  return rl_completion_matches(text, verbCandidate);
}

// Help, help VERB, VERB --help; false for a line that is none of them.
bool showHelp(const std::string& command) {
  const std::size_t space = command.find_first_of(" \t");
  const std::string first = command.substr(0, space);
  const std::string rest =
      space == std::string::npos ? "" : withoutBlanksOrSemicolon(command.substr(space));
  if (first == "help") {
    if (rest.empty()) {
      std::fputs(kHelp, stdout);
    } else if (std::optional<Verb> verb = verbNamed(rest)) {
      std::printf("%s\n", std::string(verbHelp(*verb)).c_str());
    } else {
      complain("unknown verb \"" + rest + "\"");
    }
    return true;
  }
  if (rest == "--help") {
    if (std::optional<Verb> verb = verbNamed(first)) {
      std::printf("%s\n", std::string(verbHelp(*verb)).c_str());
      return true;
    }
  }
  return false;
}

}  // namespace

ExitStatus runRepl(Session& session, ReplSettings settings, TraceSwitch* trace) {
  const bool terminal = isatty(STDIN_FILENO) != 0;
  const std::string history = terminal ? historyFile() : "";
  using_history();
  if (!history.empty()) read_history(history.c_str());
  rl_attempted_completion_function = completeVerb;
  std::fputs("cmdsql: type help for the verbs, quit to leave\n", stderr);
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
    if (!joiner.pending()) firstLine = lineNumber;
    if (!joiner.pending() && withoutBlanksOrSemicolon(text).empty()) continue;
    if (!joiner.add(text)) continue;
    const std::string command = joiner.take();
    const std::string word = withoutBlanksOrSemicolon(command);
    if (!mentionsSecret(command) && terminal) add_history(command.c_str());
    if (word == "quit" || word == "exit" || word == "\\q") break;
    if (showHelp(word)) continue;
    if (word == "trace on" || word == "trace off") {
      if (trace == nullptr) {
        complain("the trace cannot be switched here: CMDSQL_TRACE is set");
      } else {
        trace->set(word == "trace on");
      }
      continue;
    }
    VerbLine line;
    std::string error;
    switch (parseScriptLine(command, line, error, true)) {
      case ScriptLineKind::kSkip:
        break;
      case ScriptLineKind::kError:
        complain(error);
        break;
      case ScriptLineKind::kVerb:
        if (line.verb == Verb::kRun) {
          Script script;
          if (!loadScript(line.outputFile, session.codec().encoding(), script, error)) {
            complain(error);
          } else {
            runScript(script, session, ScriptSettings{false, settings.force});
          }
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
  return ExitStatus::kSuccess;
}

}  // namespace cmdsql::tool
