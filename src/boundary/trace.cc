#include "boundary/trace.h"

#include <cstdio>
#include <cstdlib>

#include "boundary/trace_encoding.h"
#include "boundary/trace_reason.h"
#include "text/text.h"

namespace cmdsql::trace {
namespace {

struct Sink {
  std::FILE* stream = nullptr;
  bool gbkOutput = false;

  // The trace file is closed when the library is unloaded: a host that loads and unloads the
  // library again and again keeps no file open for it.
  ~Sink() {
    if (stream != nullptr && stream != stderr) std::fclose(stream);
    stream = nullptr;
  }
};

Sink& sink() {
  static Sink theSink;
  return theSink;
}

bool settingIs(const char* value, std::string_view expected) {
  return value != nullptr && compareTextNoCase(value, expected) == 0;
}

// Texts that mention a password have every quoted literal hidden: the literal may be the secret.
bool mentionsPassword(std::string_view text) {
  return findText(text, "PASSWORD", 1, true) > 0 || findText(text, "IDENTIFIED", 1, true) > 0;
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
  const std::string text = quoted(name);
  out.append(text, 1, text.size() - 2);
}

void writeLine(std::string line) {
  Sink& s = sink();
  if (s.stream == nullptr) return;  // closed already, while the library is being unloaded
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), s.stream);
  std::fflush(s.stream);
}

std::string elapsedText(std::chrono::nanoseconds elapsed) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld ms", static_cast<long long>(micros / 1000),
                static_cast<long long>(micros % 1000));
  return text;
}

// The reason of the call in progress and whether the host holds a reason published earlier.
struct Reason {
  std::string text;
  std::string warnings;  // each ended by a NUL
  int warningCount = 0;
  bool given = false;
  bool published = false;
  int quiet = 0;  // QuietReasons alive
};

Reason& callReason() {
  static Reason theReason;
  return theReason;
}

}  // namespace

namespace detail {

bool openFromSetting() {
  const char* setting = std::getenv("CMDSQL_TRACE");
  if (setting == nullptr || *setting == '\0' || settingIs(setting, "0") ||
      settingIs(setting, "off")) {
    return false;
  }
  Sink& s = sink();
  s.gbkOutput = settingIs(std::getenv("CMDSQL_TRACE_ENCODING"), "gbk");
  if (settingIs(setting, "stderr")) {
    s.stream = stderr;
    return true;
  }
  // "fd:N": an open descriptor of the host's, which it may point elsewhere between calls (each
  // line is flushed as it is written); it is closed with the trace when the library is unloaded.
  if (compareTextNoCase(leftText(setting, 3), "fd:") == 0) {
    const double number = textToNumber(midText(setting, 4, textLength(setting)));
    const bool valid = number >= 3 && number <= 65535 && number == static_cast<int>(number);
#if defined(_WIN32)
    s.stream = valid ? _fdopen(static_cast<int>(number), "a") : nullptr;
#else
    s.stream = valid ? fdopen(static_cast<int>(number), "a") : nullptr;
#endif
  } else {
    s.stream = std::fopen(setting, "a");
  }
  if (s.stream == nullptr) {
    std::fprintf(stderr, "[cmdsql] trace off: cannot open the trace file named by CMDSQL_TRACE\n");
    return false;
  }
  return true;
}

}  // namespace detail

std::string quoted(std::string_view text) {
  const std::string hidden = mentionsPassword(text) ? hideLiterals(text) : std::string(text);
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

void reason(std::string_view why) {
  Reason& r = callReason();
  if (r.given || r.quiet > 0 || why.empty()) return;
  r.text.assign(why);
  r.given = true;
}

QuietReasons::QuietReasons() {
  ++callReason().quiet;
}

QuietReasons::~QuietReasons() {
  --callReason().quiet;
}

void warning(std::string_view what) {
  Reason& r = callReason();
  if (r.quiet > 0 || what.empty() || r.warningCount >= kMaxWarnings) return;
  r.warnings.append(what);
  r.warnings.push_back('\0');
  ++r.warningCount;
  if (!enabled()) return;
  std::string line = "[cmdsql] warning ";
  line += quoted(what);
  writeLine(std::move(line));
}

void endCall(bool failed) {
  Reason& r = callReason();
  const bool withReason = failed && r.given;
  if (withReason || r.warningCount > 0) {
    std::string kept = withReason ? r.text : std::string();
    if (r.warningCount > 0) {
      kept.push_back('\0');
      kept += r.warnings;
    }
    publishReason(kept);
    r.published = true;
  } else if (r.published) {
    publishReason({});
    r.published = false;
  }
  r.given = false;
  r.warnings.clear();
  r.warningCount = 0;
}

void command(std::string_view exportName, std::initializer_list<Field> arguments) {
  callReason().given = false;
  callReason().warnings.clear();
  callReason().warningCount = 0;
  if (!enabled()) return;
  std::string line = "[cmdsql] command ";
  appendName(exportName, line);
  for (const Field& argument : arguments) {
    line += ' ';
    appendField(argument, line);
  }
  writeLine(std::move(line));
}

void stage(std::string_view stageName, std::string_view result, std::string_view why) {
  reason(why);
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
