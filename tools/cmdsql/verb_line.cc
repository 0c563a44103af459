#include "verb_line.h"

#include <array>
#include <utility>

namespace cmdsql::tool {
namespace {

constexpr std::array<std::pair<std::string_view, Verb>, 10> kVerbs = {{
    {"read", Verb::kRead},
    {"photo", Verb::kPhoto},
    {"write", Verb::kWrite},
    {"insert", Verb::kInsert},
    {"update", Verb::kUpdate},
    {"call", Verb::kCall},
    {"vars", Verb::kVars},
    {"record", Verb::kRecord},
    {"run", Verb::kRun},
    {"repl", Verb::kRepl},
}};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view withoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Splits `text` at the last occurrence of `marker`: the part before it stays in `text`, the part
// after it is returned.  None when the marker does not occur.
std::optional<std::string> takeTrailingOption(std::string& text, std::string_view marker) {
  const std::size_t at = text.rfind(marker);
  if (at == std::string::npos) return std::nullopt;
  std::string value = text.substr(at + marker.size());
  text.erase(at);
  return value;
}

std::string unquoted(std::string value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::optional<Verb> verbNamed(std::string_view word) {
  for (const auto& [name, verb] : kVerbs) {
    if (name == word) return verb;
  }
  return std::nullopt;
}

std::optional<std::string> checkVerbLine(const VerbLine& line) {
  switch (line.verb) {
    case Verb::kPhoto:
      if (line.outputFile.empty()) return "photo needs -o FILE";
      break;
    case Verb::kInsert:
      if (!line.text.empty()) return "insert takes no argument";
      break;
    case Verb::kRecord:
      if (line.text.empty()) return "record needs an SQL query";
      break;
    case Verb::kRun:
      if (line.outputFile.empty()) return "run needs a script file";
      break;
    default:
      break;
  }
  if (line.value && line.verb != Verb::kWrite && line.verb != Verb::kUpdate) {
    return "--value belongs to write and update";
  }
  return std::nullopt;
}

ScriptLineKind parseScriptLine(std::string_view text, VerbLine& line, std::string& error) {
  text = withoutLineEnd(text);
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  if (start == text.size() || text[start] == '#') return ScriptLineKind::kSkip;

  std::size_t end = start;
  while (end < text.size() && !isBlank(text[end])) ++end;
  const std::string_view word = text.substr(start, end - start);
  const std::optional<Verb> verb = verbNamed(word);
  if (!verb) {
    error = "unknown verb \"" + std::string(word) + "\"";
    return ScriptLineKind::kError;
  }
  if (*verb == Verb::kRun || *verb == Verb::kRepl) {
    error = std::string(word) + " cannot be used inside a script or the REPL";
    return ScriptLineKind::kError;
  }
  while (end < text.size() && isBlank(text[end])) ++end;

  line = VerbLine{};
  line.verb = *verb;
  line.text = std::string(text.substr(end));
  if (*verb == Verb::kPhoto) {
    if (std::optional<std::string> file = takeTrailingOption(line.text, " -o ")) {
      line.outputFile = trimmed(*file);
    }
  } else if (*verb == Verb::kWrite || *verb == Verb::kUpdate) {
    if (std::optional<std::string> value = takeTrailingOption(line.text, " --value ")) {
      line.value = unquoted(*value);
    }
  } else if (*verb == Verb::kInsert) {
    line.text = trimmed(line.text);
  }
  if (std::optional<std::string> problem = checkVerbLine(line)) {
    error = *problem;
    return ScriptLineKind::kError;
  }
  return ScriptLineKind::kVerb;
}

}  // namespace cmdsql::tool
