#include "boundary/trace.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/code_page.h"
#include "platform/environment.h"
#include "platform/trace_output.h"
#include "text/text.h"

namespace cmdsql::trace {
namespace {

// The text between double quotes, escaped and converted as the trace writes it; nothing hidden.
std::string encodedQuoted(std::string_view text);

struct Sink {
  platform::TraceOutput output;  // closed when the library is unloaded
  bool gbkOutput = false;
  bool open = false;
};

Sink& sink() {
  static Sink theSink;
  return theSink;
}

bool settingIs(std::string_view value, std::string_view expected) {
  return compareTextNoCase(value, expected) == 0;
}

// One GBK character in UTF-8; false when it is none.
bool appendGbkCharacterAsUtf8(std::string_view character, std::string& out) {
  static platform::CodePageConverter converter(platform::kCodePageGbk, platform::kCodePageUtf8);
  const std::optional<std::string> converted = converter.convert(character);
  if (!converted) return false;
  out += *converted;
  return true;
}

// Texts that mention a password have every quoted literal hidden: the literal may be the secret.
// 密码 and 口令 are the usual names of such columns in Chinese applications.
bool mentionsPassword(std::string_view text) {
  return findText(text, "PASSWORD", 1, true) > 0 || findText(text, "IDENTIFIED", 1, true) > 0 ||
         findText(text, "PWD", 1, true) > 0 || findText(text, "\xc3\xdc\xc2\xeb", 1) > 0 ||
         findText(text, "\xbf\xda\xc1\xee", 1) > 0;
}

// What was hidden so far in the call being traced: hidden again wherever it appears later, so that
// a secret hidden in one line (a literal, a value) is not shown by the next (a stage's result, the
// SQL, an error message).  Forgotten when the next call begins.
std::vector<std::string>& callSecrets() {
  static std::vector<std::string> secrets;
  return secrets;
}

void addSecret(std::string_view secret) {
  if (secret.empty()) return;
  std::vector<std::string>& secrets = callSecrets();
  for (const std::string& known : secrets) {
    if (known == secret) return;
  }
  secrets.emplace_back(secret);
}

// The literal that begins with the quote at byte index `start` ends at the index returned (the
// closing quote, or the text's end).  A backslash escapes the next character; a doubled quote
// stands for one quote.
std::size_t literalEnd(std::string_view text, std::size_t start) {
  const char quote = text[start];
  std::size_t i = start + 1;
  while (i < text.size()) {
    const int length = characterLength(text, i);
    if (length == 1 && text[i] == '\\') {
      i += 1;
      if (i < text.size()) i += static_cast<std::size_t>(characterLength(text, i));
      continue;
    }
    if (length == 1 && text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i;
    }
    i += static_cast<std::size_t>(length);
  }
  return text.size();
}

// Calls `f` with the contents of each quoted literal of `text`.
template <typename F>
void forEachLiteral(std::string_view text, F f) {
  std::size_t i = 0;
  while (i < text.size()) {
    const int length = characterLength(text, i);
    if (length == 1 && (text[i] == '\'' || text[i] == '"')) {
      const std::size_t end = literalEnd(text, i);
      f(text.substr(i + 1, std::min(end, text.size()) - i - 1));
      i = end + 1;
      continue;
    }
    i += static_cast<std::size_t>(length);
  }
}

// The value of a write or update statement that sets a password column ({&I&T.密码&VALUE},
// {&U&T.pwd&VALUE&WHERE}) is a secret: it ends at the "&" (update) or "}" (write) outside any
// embedded query.
void collectStatementSecrets(std::string_view text) {
  for (std::string_view marker : {std::string_view("&U&"), std::string_view("&I&")}) {
    std::size_t at = text.find(marker);
    while (at != std::string_view::npos) {
      const std::size_t field = at + marker.size();
      const std::size_t valueStart = text.find('&', field);
      if (valueStart == std::string_view::npos) break;
      std::size_t end = valueStart + 1;
      int depth = 0;
      while (end < text.size()) {
        const char c = text[end];
        if (c == '{') ++depth;
        if (c == '}' && depth-- == 0) break;
        if (c == '&' && depth == 0 && marker[1] == 'U') break;
        end += static_cast<std::size_t>(characterLength(text, end));
      }
      if (mentionsPassword(text.substr(field, valueStart - field))) {
        const std::string_view value =
            text.substr(valueStart + 1, std::min(end, text.size()) - valueStart - 1);
        addSecret(value);
        // A quoted value is written without its quotes by the stages after, and the literals of
        // an embedded query in the value are sent on their own.
        forEachLiteral(value, [](std::string_view literal) { addSecret(literal); });
      }
      at = text.find(marker, field);
    }
  }
}

// The contents of the quoted literals of a text that mentions a password, as far as they can be
// told from other text: a literal of fewer than four bytes would hide the same letters in every
// word of the call, and one that names a password column (show columns ... like 'password') is
// a name, not a secret.  Such literals are still hidden in the text itself.
void collectLiteralSecrets(std::string_view text) {
  constexpr std::size_t kShortest = 4;
  forEachLiteral(text, [](std::string_view literal) {
    if (literal.size() >= kShortest && !mentionsPassword(literal)) addSecret(literal);
  });
}

// Every secret of the call replaced by ***, the longest first.
std::string hideSecrets(std::string text) {
  std::vector<std::string> secrets = callSecrets();
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : secrets) {
    std::size_t at = text.find(secret);
    while (at != std::string::npos) {
      text.replace(at, secret.size(), "***");
      at = text.find(secret, at + 3);
    }
  }
  return text;
}

std::string hideLiterals(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const int length = characterLength(text, i);
    if (length == 1 && (text[i] == '\'' || text[i] == '"')) {
      const std::size_t end = literalEnd(text, i);
      out += text[i];
      out += "***";
      out += text[i];
      i = end + 1;
      continue;
    }
    out.append(text.substr(i, static_cast<std::size_t>(length)));
    i += static_cast<std::size_t>(length);
  }
  return out;
}

void appendEscapedByte(unsigned char byte, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

void appendSingleByte(char c, std::string& out) {
  const auto byte = static_cast<unsigned char>(c);
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  // Control bytes, and bytes above ASCII that do not begin a GBK character.  Without conversion
  // a GBK terminal receives such a byte as it stands.
  if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !sink().gbkOutput)) {
    appendEscapedByte(byte, out);
  } else {
    out += c;
  }
}

void appendField(const Field& field, std::string& out) {
  if (!field.name.empty()) {
    out.append(field.name);
    out += '=';
  }
  switch (field.kind) {
    case Field::Kind::Text:
      out += quoted(field.textValue);
      break;
    case Field::Kind::Number:
      out += numberToText(field.numberValue);
      break;
    case Field::Kind::Boolean:
      out += field.numberValue != 0 ? "true" : "false";
      break;
    case Field::Kind::Null:
      out += "null";
      break;
  }
}

// The export names are GBK like every other text; they are converted but not quoted.
void appendName(std::string_view name, std::string& out) {
  const std::string text = encodedQuoted(name);
  out.append(text, 1, text.size() - 2);
}

void writeLine(const std::string& line) {
  Sink& s = sink();
  // Written nowhere once closed, while the library is being unloaded.
  s.output.write(line, s.gbkOutput ? platform::kCodePageGbk : platform::kCodePageUtf8);
}

std::string elapsedText(std::chrono::nanoseconds elapsed) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld ms", static_cast<long long>(micros / 1000),
                static_cast<long long>(micros % 1000));
  return text;
}

}  // namespace

namespace detail {

bool openFromSetting() {
  const std::string setting = platform::readSetting("CMDSQL_TRACE").value_or("");
  if (setting.empty() || settingIs(setting, "0") || settingIs(setting, "off")) return false;
  Sink& s = sink();
  s.gbkOutput = settingIs(platform::readSetting("CMDSQL_TRACE_ENCODING").value_or(""), "gbk");
  s.open = s.output.open(setting);
  if (!s.open) {
    std::fprintf(stderr, "[cmdsql] trace off: cannot open the trace file named by CMDSQL_TRACE\n");
  }
  return s.open;
}

}  // namespace detail

std::string quoted(std::string_view text) {
  const bool secret = mentionsPassword(text);
  if (secret) {
    collectStatementSecrets(text);
    collectLiteralSecrets(text);
  }
  if (callSecrets().empty()) return encodedQuoted(text);
  return encodedQuoted(hideSecrets(secret ? hideLiterals(text) : std::string(text)));
}

namespace {

std::string encodedQuoted(std::string_view hidden) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < hidden.size()) {
    if (characterLength(hidden, i) == 2) {
      const std::string_view character(hidden.data() + i, 2);
      if (sink().gbkOutput) {
        out.append(character);
      } else if (!appendGbkCharacterAsUtf8(character, out)) {
        appendEscapedByte(static_cast<unsigned char>(character[0]), out);
        appendEscapedByte(static_cast<unsigned char>(character[1]), out);
      }
      i += 2;
    } else {
      appendSingleByte(hidden[i], out);
      i += 1;
    }
  }
  out += '"';
  return out;
}

}  // namespace

void warning(std::string_view what) {
  if (!reason::warn(what) || !enabled()) return;
  std::string line = "[cmdsql] warning ";
  line += quoted(what);
  writeLine(std::move(line));
}

void command(std::string_view exportName, std::span<const Field> arguments) {
  if (!enabled()) return;
  // A call whose texts mention a password has its value argument hidden as a whole, and what
  // its texts hide is hidden in every line of the call, this one included.
  callSecrets().clear();
  bool secret = false;
  for (const Field& argument : arguments) {
    if (argument.kind == Field::Kind::Text && mentionsPassword(argument.textValue)) {
      secret = true;
      collectStatementSecrets(argument.textValue);
      collectLiteralSecrets(argument.textValue);
    }
  }
  for (const Field& argument : arguments) {
    if (secret && argument.kind == Field::Kind::Text && argument.name == "value") {
      addSecret(argument.textValue);
    }
  }
  std::string line = "[cmdsql] command ";
  appendName(exportName, line);
  for (const Field& argument : arguments) {
    line += ' ';
    appendField(argument, line);
  }
  writeLine(std::move(line));
}

void stage(std::string_view stageName, std::string_view result, std::string_view why) {
  reason::give(why);
  if (!enabled()) return;
  std::string line = "[cmdsql] stage ";
  appendName(stageName, line);
  line += " -> ";
  line += quoted(result);
  if (!why.empty()) {
    line += " (";
    line.append(why);
    line += ')';
  }
  writeLine(std::move(line));
}

void sql(std::string_view statement, std::chrono::nanoseconds elapsed, const SqlOutcome& outcome) {
  if (!enabled()) return;
  std::string line = "[cmdsql] sql ";
  line += quoted(statement);
  line += ' ';
  line += elapsedText(elapsed);
  line += " -> ";
  switch (outcome.kind) {
    case SqlOutcome::Kind::Rows:
      line += outcome.count < 0 ? std::string("result set") : "rows " + numberToText(outcome.count);
      break;
    case SqlOutcome::Kind::Affected:
      line += "affected " + numberToText(outcome.count);
      break;
    case SqlOutcome::Kind::Error: {
      line += "error ";
      if (outcome.errorNumber != 0) {
        line += numberToText(static_cast<int64_t>(outcome.errorNumber)) + ": ";
      }
      // The server's message is in the connection's character set, GBK, like the statement.
      const std::string message = quoted(outcome.errorMessage);
      line.append(message, 1, message.size() - 2);
      break;
    }
  }
  writeLine(std::move(line));
}

void result(std::string_view exportName, const Field& value) {
  if (!enabled()) return;
  std::string line = "[cmdsql] result ";
  appendName(exportName, line);
  line += " -> ";
  appendField(value, line);
  writeLine(std::move(line));
}

}  // namespace cmdsql::trace
