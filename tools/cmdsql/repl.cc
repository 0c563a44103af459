// The interactive loop, with line editing and history through libedit.
#include <editline/readline.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script.h"

namespace cmdsql::tool {
namespace {

const char kHelp[] =
    "Verbs: read CMD | photo CMD -o FILE | write CMD [--value V] | insert |\n"
    "       update CMD [--value V] | call CMD | vars A,B,C | record SQL\n"
    "The insert buffer, the variables and the current record stay from line to line.\n"
    "help shows this text; quit (or end of input) leaves.\n";

// The history file: the setting CMDSQL_HISTORY (empty: no history file), else ~/.cmdsql_history.
std::string historyFile() {
  if (const char* setting = std::getenv("CMDSQL_HISTORY")) return setting;
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::string(home) + "/.cmdsql_history" : "";
}

}  // namespace

ExitStatus runRepl(Session& session) {
  const std::string history = historyFile();
  using_history();
  if (!history.empty()) read_history(history.c_str());
  std::printf("cmdsql: type help for the verbs, quit to leave\n");
  std::fflush(stdout);
  while (char* input = readline("cmdsql> ")) {
    std::string text(input);
    std::free(input);
    VerbLine line;
    std::string error;
    const std::size_t start = std::min(text.find_first_not_of(" \t"), text.size());
    const std::string_view word =
        std::string_view(text).substr(start, text.find_first_of(" \t", start) - start);
    if (word == "quit" || word == "exit") break;
    if (!text.empty()) add_history(text.c_str());
    if (word == "help") {
      std::fputs(kHelp, stdout);
      continue;
    }
    switch (parseScriptLine(text, line, error)) {
      case ScriptLineKind::kSkip:
        break;
      case ScriptLineKind::kError:
        complain(error);
        break;
      case ScriptLineKind::kVerb:
        session.execute(line);
        break;
    }
  }
  if (!history.empty()) write_history(history.c_str());
  return ExitStatus::kSuccess;
}

}  // namespace cmdsql::tool
