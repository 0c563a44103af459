/*
 * Turns lines of text into commands and runs them in one session. CommandJoiner collects physical
 * lines until a command is complete, parseCommand sorts the result into a tool command, a verb or
 * nothing to run, and runLine executes it and merges its status. parseScript does the first two
 * steps for the whole text before runScript starts, while runStream does all three line by line,
 * so there earlier commands have already taken effect when a bad line turns up.
 */
#include "script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "interrupt.h"
#include "text/gbk_bytes.h"
#include "trace_switch.h"

namespace cmdsql::tool {
namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// Removing "\r" as well matters for files with CRLF line ends: a "\" before the "\r" would
// otherwise not be the last character and the command would not go on.
std::string_view withoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Only spaces and tabs are passed over before the "#", so a "#" later in a line does not begin a
// comment.
bool isCommentOrBlank(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos || line[start] == '#';
}

}  // namespace

bool CommandJoiner::add(std::string_view line) {
  line = withoutLineEnd(line);
  const bool continued = !line.empty() && line.back() == '\\';
  if (continued) line.remove_suffix(1);
  // The line break is put back only when the line starts inside an open brace: "{a" and "b}" join
  // as "{a", a newline, "b}". After a "\" outside braces the next line follows directly.
  if (!text_.empty() && open_ > 0) text_ += '\n';
  // Braces are counted by whole characters: a GBK character's second byte can be "{" or "}".
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (encoding_ == TerminalEncoding::Gbk && gbk::startsTwoByteCharacter(line, i)) {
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
  // A moved-from string has an unspecified value; clearing it and the count makes pending() false
  // for the next command.
  text_.clear();
  open_ = 0;
  return text;
}

namespace {

// Why the physical line cannot be read in the encoding given; none when it can.
std::optional<std::string> unreadableLine(std::string_view physical, TerminalEncoding encoding) {
  return encoding == TerminalEncoding::Utf8 ? unconvertibleCharacter(physical)
                                            : notGbkText(physical);
}

// Reads a complete command (first line `first`) into `line`; false with "NAME:LINE: reason".
bool parseCommand(const std::string& name, int first, std::string text, ScriptLine& line,
                  std::string& error) {
  line.number = first;
  line.text = std::move(text);
  // Tool commands are tried before verbs, so a line that is one of them never reaches
  // parseScriptLine.
  if (std::optional<ToolCommandLine> command = toolCommandOf(line.text)) {
    if (!allowedInScripts(command->command)) {
      const std::string_view text = line.text;
      const std::size_t begin = text.find_first_not_of(" \t");
      const std::size_t end = text.find_first_of(" \t;", begin);
      // Names the word as typed: for "  use shop;" begin is 2 and end is 5, giving "use". When the
      // word ends the line, end is npos and substr stops at the end of the text.
      error = name + ":" + std::to_string(first) + ": " +
              std::string(text.substr(begin, end - begin)) + " cannot be used inside a script";
      return false;
    }
    line.command = std::move(command);
    return true;
  }
  std::string reason;
  switch (parseScriptLine(line.text, line.verb, reason)) {
    case ScriptLineKind::Error:
      error = name + ":" + std::to_string(first) + ": " + reason;
      return false;
    case ScriptLineKind::Verb:
      line.isVerb = true;
      break;
    // Neither isVerb nor command is set, so runLine can echo the line but runs nothing.
    case ScriptLineKind::Skip:
      break;
  }
  return true;
}

// Meant for a joiner that is still pending: if no brace is open, only a trailing "\" can have kept
// the command from completing. The line named is the one the command began on.
std::string endedEarly(const std::string& name, int first, const CommandJoiner& joiner) {
  return name + ":" + std::to_string(first) + ": the command ends with the script" +
         (joiner.unbalanced() ? " while a { is open" : " after a \\");
}

// Runs one line of a script; false when the script stops there.
bool runLine(const ScriptLine& line, const std::string& name, Session& session,
             const ScriptSettings& settings, ExitStatus& status) {
  if (settings.echo && !line.text.empty()) {
    std::printf("%s%s\n", line.isVerb || line.command ? "cmdsql> " : "", line.text.c_str());
    // Flushed at once so that the echo comes before the messages that running the line sends to
    // standard error.
    std::fflush(stdout);
  }
  // The status is left alone here: quit ends the run with the status gathered from the lines
  // before it.
  if (line.command) return runToolCommand(*line.command, settings.trace);
  if (!line.isVerb) return true;
  // While the line runs, the session puts this "NAME:LINE" before its complaints; it is cleared
  // again afterwards so that later messages do not carry it.
  session.setLocation(name + ":" + std::to_string(line.number));
  // Comes before the run so that the happened() test below is about this line and not about an
  // earlier Ctrl-C.
  Interrupt::reset();
  ExitStatus result = ExitStatus::Success;
  {
    const Interrupt::Running running;
    result = session.execute(line.verb);
  }
  session.setLocation("");
  // Merged before the tests below, so the line that stops the run also counts in its status.
  status = worse(status, result);
  // Tested ahead of force, which therefore cannot carry the run past a lost connection or a
  // Ctrl-C.
  if (result == ExitStatus::CannotConnect || Interrupt::happened()) return false;
  return result == ExitStatus::Success || settings.force;
}

}  // namespace

bool runToolCommand(const ToolCommandLine& command, TraceSwitch* trace) {
  switch (command.command) {
    case ToolCommand::Quit:
      return false;
    case ToolCommand::Help:
      if (command.argument.empty()) {
        std::fputs(commandsHelp(), stdout);
      } else if (std::optional<std::string> help = helpLineOf(command.argument)) {
        std::printf("%s\n", help->c_str());
      } else {
        // A wrong argument to help or trace is only reported: the function still returns true, so
        // a script goes on with its status unchanged.
        complain("no help for \"" + command.argument + "\": not a verb or a command");
      }
      std::fflush(stdout);
      return true;
    case ToolCommand::Trace:
      if (command.argument != "on" && command.argument != "off") {
        complain("trace takes on or off");
      } else if (trace == nullptr) {
        complain("the trace cannot be switched here: CMDSQL_TRACE is set");
      } else {
        trace->set(command.argument == "on");
      }
      return true;
    case ToolCommand::Source:
    case ToolCommand::Status:
    // Nothing is done for these three here, and the run goes on.
    case ToolCommand::Use:
      break;
  }
  return true;
}

bool parseScript(const std::string& name, std::string_view text, TerminalEncoding encoding,
                 Script& script, std::string& error) {
  script.name = name;
  // Removed before the lines are split, since the mark would otherwise stand before the first
  // line's "#" or verb.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  CommandJoiner joiner(encoding);
  int number = 0;
  int first = 0;
  std::istringstream lines{std::string(text)};
  for (std::string physical; std::getline(lines, physical);) {
    ++number;
    // Checked before joining, so the message names the physical line at fault; errors from
    // parseCommand name the command's first line instead.
    if (std::optional<std::string> problem = unreadableLine(physical, encoding)) {
      error = name + ":" + std::to_string(number) + ": " + *problem;
      return false;
    }
    // Comments are looked for only between commands: inside an open brace or after a "\" on a line
    // with text, a line starting with "#" belongs to the command.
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
    if (!parseCommand(name, first, joiner.take(), line, error)) return false;
    script.lines.push_back(std::move(line));
  }
  // On failure here or above, `script` may already hold the lines read so far, so the caller must
  // not run it.
  if (joiner.pending()) {
    error = endedEarly(name, first, joiner);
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
  // For an empty file this sets failbit on `text`, but str() is still empty and gives a script
  // without lines.
  text << in.rdbuf();
  return parseScript(path, text.str(), encoding, script, error);
}

ExitStatus runScript(const Script& script, Session& session, ScriptSettings settings) {
  ExitStatus status = ExitStatus::Success;
  for (const ScriptLine& line : script.lines) {
    // The loop ends on runLine's answer, not on the status: quit stops it while the status may
    // still be Success.
    if (!runLine(line, script.name, session, settings, status)) break;
  }
  return status;
}

ExitStatus runStream(std::istream& in, const std::string& name, TerminalEncoding encoding,
                     Session& session, ScriptSettings settings) {
  ExitStatus status = ExitStatus::Success;
  CommandJoiner joiner(encoding);
  int number = 0;
  int first = 0;
  for (std::string physical; std::getline(in, physical);) {
    // The number goes up for every physical line, and only the first can carry the mark.
    if (++number == 1 && physical.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      physical.erase(0, kByteOrderMark.size());
    }
    std::string error;
    if (std::optional<std::string> problem = unreadableLine(physical, encoding)) {
      complain(name + ":" + std::to_string(number) + ": " + *problem);
      // Commands before this line have already run, so their status is merged with Usage. Force
      // does not apply to a line that cannot be read or parsed.
      return worse(status, ExitStatus::Usage);
    }
    ScriptLine line;
    if (!joiner.pending()) {
      first = number;
      if (isCommentOrBlank(physical)) {
        line.number = number;
        line.text = std::string(withoutLineEnd(physical));
        // The answer can be ignored: with neither a verb nor a command set, runLine only echoes
        // and returns true.
        runLine(line, name, session, settings, status);
        continue;
      }
    }
    if (!joiner.add(physical)) continue;
    if (!parseCommand(name, first, joiner.take(), line, error)) {
      complain(error);
      return worse(status, ExitStatus::Usage);
    }
    if (!runLine(line, name, session, settings, status)) return status;
  }
  // Input that ends inside a command leaves that command unrun and counts as a usage error.
  if (joiner.pending()) {
    complain(endedEarly(name, first, joiner));
    return worse(status, ExitStatus::Usage);
  }
  return status;
}

}  // namespace cmdsql::tool
