#include "script.h"

#include <cstdio>
#include <fstream>

namespace cmdsql::tool {

bool loadScript(const std::string& path, std::vector<ScriptLine>& lines, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    ScriptLine line;
    line.number = number;
    std::string reason;
    switch (parseScriptLine(text, line.verb, reason)) {
      case ScriptLineKind::kError:
        error = path + ":" + std::to_string(number) + ": " + reason;
        return false;
      case ScriptLineKind::kVerb:
        line.isVerb = true;
        break;
      case ScriptLineKind::kSkip:
        break;
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    line.text = std::move(text);
    lines.push_back(std::move(line));
  }
  return true;
}

ExitStatus runScript(const std::vector<ScriptLine>& lines, Session& session, bool echo) {
  ExitStatus status = ExitStatus::kSuccess;
  for (const ScriptLine& line : lines) {
    if (echo && !line.text.empty()) {
      std::printf("%s%s\n", line.isVerb ? "cmdsql> " : "", line.text.c_str());
      std::fflush(stdout);
    }
    if (line.isVerb) status = worse(status, session.execute(line.verb));
  }
  return status;
}

}  // namespace cmdsql::tool
