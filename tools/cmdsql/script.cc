#include "script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "text/gbk_bytes.h"

namespace cmdsql::tool {
namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

std::string_view withoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool isCommentOrBlank(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos || line[start] == '#';
}

}  // namespace

bool CommandJoiner::add(std::string_view line) {
  line = withoutLineEnd(line);
  const bool continued = !line.empty() && line.back() == '\\';
  if (continued) line.remove_suffix(1);
  if (!text_.empty() && open_ > 0) text_ += '\n';
  // Braces are counted by whole characters: a GBK character's second byte can be "{" or "}".
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (encoding_ == TerminalEncoding::kGbk && gbk::startsTwoByteCharacter(line, i)) {
      ++i;
    } else if (line[i] == '{') {
      ++open_;
    } else if (line[i] == '}' && open_ > 0) {
      --open_;
    }
  }
  text_.append(line);
  return !continued && open_ == 0;
}

std::string CommandJoiner::take() {
  std::string text = std::move(text_);
  text_.clear();
  open_ = 0;
  return text;
}

bool parseScript(const std::string& name, std::string_view text, TerminalEncoding encoding,
                 Script& script, std::string& error) {
  script.name = name;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  CommandJoiner joiner(encoding);
  int number = 0;
  int first = 0;
  std::istringstream lines{std::string(text)};
  for (std::string physical; std::getline(lines, physical);) {
    ++number;
    const std::string where = name + ":" + std::to_string(number) + ": ";
    if (std::optional<std::string> problem = encoding == TerminalEncoding::kUtf8
                                                 ? unconvertibleCharacter(physical)
                                                 : notGbkText(physical)) {
      error = where + *problem;
      return false;
    }
    if (!joiner.pending()) {
      first = number;
      if (isCommentOrBlank(physical)) {
        ScriptLine line;
        line.number = number;
        line.text = std::string(withoutLineEnd(physical));
        script.lines.push_back(std::move(line));
        continue;
      }
    }
    if (!joiner.add(physical)) continue;
    ScriptLine line;
    line.number = first;
    line.text = joiner.take();
    std::string reason;
    switch (parseScriptLine(line.text, line.verb, reason)) {
      case ScriptLineKind::kError:
        error = name + ":" + std::to_string(first) + ": " + reason;
        return false;
      case ScriptLineKind::kVerb:
        line.isVerb = true;
        break;
      case ScriptLineKind::kSkip:
        break;
    }
    script.lines.push_back(std::move(line));
  }
  if (joiner.pending()) {
    error = name + ":" + std::to_string(first) + ": the command ends with the script" +
            (joiner.unbalanced() ? " while a { is open" : " after a \\");
    return false;
  }
  return true;
}

bool loadScript(const std::string& path, TerminalEncoding encoding, Script& script,
                std::string& error) {
  std::ostringstream text;
  if (path == "-") {
    text << std::cin.rdbuf();
    return parseScript("stdin", text.str(), encoding, script, error);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  text << in.rdbuf();
  return parseScript(path, text.str(), encoding, script, error);
}

ExitStatus runScript(const Script& script, Session& session, ScriptSettings settings) {
  ExitStatus status = ExitStatus::kSuccess;
  for (const ScriptLine& line : script.lines) {
    if (settings.echo && !line.text.empty()) {
      std::printf("%s%s\n", line.isVerb ? "cmdsql> " : "", line.text.c_str());
      std::fflush(stdout);
    }
    if (!line.isVerb) continue;
    session.setLocation(script.name + ":" + std::to_string(line.number));
    const ExitStatus result = session.execute(line.verb);
    status = worse(status, result);
    if (result == ExitStatus::kCannotConnect) break;
    if (result != ExitStatus::kSuccess && !settings.force) break;
  }
  session.setLocation("");
  return status;
}

}  // namespace cmdsql::tool
