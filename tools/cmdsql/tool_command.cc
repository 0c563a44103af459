/*
 * Recognises the lines that control the tool itself rather than name a verb, and supplies their
 * help. One constant table ties each spelling to its command, and the parser, the single-command
 * help and the completion names all read it. A line is trimmed and split into a word and an
 * argument, and the word must match a spelling exactly, case included. A line that matches nothing
 * gives no result, so the caller can try it as a verb. Arguments are passed on unchecked.
 */
#include "tool_command.h"

#include <array>

#include "verb_line.h"

namespace cmdsql::tool {
namespace {

struct CommandSpec {
  std::string_view name;
  ToolCommand command;
  std::string_view help;  // empty for the short forms, whose help is their long form's
};

// Each command needs one row with help text, since helpLineOf and toolCommandNames skip rows
// without it. The size must equal the number of rows: a spare element would have an empty name and
// the value Quit, so a blank line would match it and quit.
constexpr std::array<CommandSpec, 13> kCommands = {{
    {"quit", ToolCommand::Quit, "quit                     leaves (also exit, \\q, Ctrl-D)"},
    {"exit", ToolCommand::Quit, ""},
    {"\\q", ToolCommand::Quit, ""},
    {"help", ToolCommand::Help, "help [NAME]              the help, or that of a verb or command"},
    {"\\h", ToolCommand::Help, ""},
    {"?", ToolCommand::Help, ""},
    {"trace", ToolCommand::Trace,
     "trace on|off             switches the library's trace (to stderr or --trace's file)"},
    {"source", ToolCommand::Source, "source FILE              runs a script (also \\. FILE)"},
    {"\\.", ToolCommand::Source, ""},
    {"status", ToolCommand::Status,
     "status                   the server, the library, the dictionary, the session (also \\s)"},
    {"\\s", ToolCommand::Status, ""},
    {"use", ToolCommand::Use, "use DB                   makes DB the default database"},
    {"\\u", ToolCommand::Use, ""},
}};

// Semicolons are dropped from the end only, mixed with blanks in any order: "  use shop ; " gives
// "use shop". A text of nothing but blanks and semicolons gives an empty view. The result points
// into the caller's text.
std::string_view strippedCommand(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r\n;");
  return end == std::string_view::npos || end < start ? std::string_view()
                                                      : text.substr(start, end - start + 1);
}

const CommandSpec* specNamed(std::string_view name) {
  for (const CommandSpec& spec : kCommands) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace

// For "source a.sql;" the trimmed text is "source a.sql", the blank is at 6, the word is "source"
// and the argument "a.sql". Without a blank the whole text is the word and the argument is empty.
// The argument is copied, so the result may outlive the line.
std::optional<ToolCommandLine> toolCommandOf(std::string_view line) {
  const std::string_view text = strippedCommand(line);
  const std::size_t space = text.find_first_of(" \t");
  const std::string_view word = text.substr(0, space);
  const CommandSpec* spec = specNamed(word);
  if (spec == nullptr) return std::nullopt;
  const std::string_view argument =
      space == std::string_view::npos ? std::string_view() : strippedCommand(text.substr(space));
  return ToolCommandLine{spec->command, std::string(argument)};
}

// Lists what is allowed, so a newly added command is refused in scripts until it is named here.
bool allowedInScripts(ToolCommand command) {
  return command == ToolCommand::Quit || command == ToolCommand::Help ||
         command == ToolCommand::Trace;
}

std::optional<std::string> helpLineOf(std::string_view name) {
  if (const std::optional<Verb> verb = verbNamed(name)) return std::string(verbHelp(*verb));
  const CommandSpec* spec = specNamed(name);
  if (spec == nullptr) return std::nullopt;
  // A short form has no help of its own, so the search goes by command: "\s" finds Status, then
  // returns the help of the "status" row.
  for (const CommandSpec& other : kCommands) {
    if (other.command == spec->command && !other.help.empty()) return std::string(other.help);
  }
  return std::nullopt;
}

// Written by hand, not built from kCommands, so a new command must be added here as well.
const char* commandsHelp() {
  return "Verbs (help NAME or VERB --help for one):\n"
         "  read CMD | photo CMD -o FILE | write CMD [--value V] | insert |\n"
         "  update CMD [--value V] | call CMD | vars A,B,C | record SQL | run FILE\n"
         "Commands: quit (exit, \\q) | help [NAME] (\\h, ?) | trace on|off |\n"
         "  and in the REPL: source FILE (\\.) | status (\\s) | use DB\n"
         "The insert buffer, the variables and the current record stay from line to line.  A\n"
         "command goes on over the next line while a { is open or its line ends with \\; a line\n"
         "ending in \\c drops the command being typed.  Ctrl-C cancels the line or the statement\n"
         "running; Ctrl-D leaves.\n";
}

// Built on the first call and kept. The views point at string literals, so they stay valid for the
// whole run.
const std::vector<std::string_view>& toolCommandNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const CommandSpec& spec : kCommands) {
      if (!spec.help.empty()) all.push_back(spec.name);
    }
    return all;
  }();
  return names;
}

}  // namespace cmdsql::tool
