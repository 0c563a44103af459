/*
 * Turns the command line and the option files into one Options value. parseOptions walks argv,
 * finds each option in the optionSpecs table and runs its apply function, then gives the remaining
 * words to applyVerbWords, which picks the verb and checks its arguments. applyOptionFiles must
 * run after it: it fills connection fields that are still empty and relies on askPassword and
 * encodingGiven to know what was already chosen. optionFileArguments reads the same files but only
 * lists their entries. Errors travel as false or as an optional message.
 */
#include "options.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

#include <unistd.h>

#include "option_file.h"
#include "tool_command.h"

namespace cmdsql::tool {
namespace {

enum class Takes {
  Nothing,       // a flag
  Value,         // --name=V, --name V, -xV or -x V
  AttachedValue  // only --name=V or -xV; alone it means "no value" (password, trace)
};

// One row of the option table. parseOptions settles from takes whether a value is present before
// it calls apply, so the apply function of a Takes::Value row may dereference its value unchecked.
struct OptionSpec {
  std::string_view longName;
  char shortName;  // 0: none
  Takes takes;
  // Applies the option; `value` is none for a flag or an absent optional value.  Returns the
  // usage error, if any.
  std::function<std::optional<std::string>(Options&, const std::optional<std::string>&)> apply;
};

// Accepts a text only if strtoul consumes all of it: "3306" passes, "3306x" stops at the "x" and
// "70000" is too large. The empty text needs its own test because there, too, strtoul stops at the
// terminating null. port is written only on success.
std::optional<std::string> parsePort(const std::string& text, unsigned& port) {
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value > 65535) {
    return "the port must be a number from 0 to 65535";
  }
  port = static_cast<unsigned>(value);
  return std::nullopt;
}

// Builds the apply function for a plain text option: the two member pointers pick the nested
// struct and the field in it. The value is stored as given, so a repeated option replaces the
// earlier one.
template <typename Field>
auto store(Field Options::*group, std::optional<std::string> Field::*member) {
  return [group, member](Options& o, const std::optional<std::string>& v) {
    (o.*group).*member = v;
    return std::optional<std::string>();
  };
}

const std::vector<OptionSpec>& optionSpecs() {
  using V = const std::optional<std::string>&;
  using Result = std::optional<std::string>;
  static const std::vector<OptionSpec> specs = {
      {"host", 'h', Takes::Value, store(&Options::connection, &ConnectionOptions::host)},
      {"user", 'u', Takes::Value, store(&Options::connection, &ConnectionOptions::user)},
      {"database", 'D', Takes::Value, store(&Options::connection, &ConnectionOptions::database)},
      {"socket", 'S', Takes::Value, store(&Options::connection, &ConnectionOptions::socket)},
      {"defaults-file", 0, Takes::Value,
       store(&Options::connection, &ConnectionOptions::defaultsFile)},
      {"defaults-extra-file", 0, Takes::Value,
       store(&Options::connection, &ConnectionOptions::defaultsExtraFile)},
      {"port", 'P', Takes::Value,
       [](Options& o, V v) -> Result {
         unsigned port = 0;
         if (Result problem = parsePort(*v, port)) return problem;
         o.connection.port = port;
         return std::nullopt;
       }},
      {"password", 'p', Takes::AttachedValue,
       [](Options& o, V v) -> Result {
         o.connection.password = v;
         // A bare -p clears any earlier password and asks for one; "--password=" carries an empty
         // value, so it sets an empty password and does not ask.
         o.connection.askPassword = !v.has_value();
         return std::nullopt;
       }},
      {"no-defaults", 0, Takes::Nothing,
       [](Options& o, V) -> Result {
         o.connection.noDefaults = true;
         return std::nullopt;
       }},
      {"trace", 0, Takes::AttachedValue,
       [](Options& o, V v) -> Result {
         o.trace = v.value_or("stderr");
         return std::nullopt;
       }},
      {"encoding", 0, Takes::Value,
       [](Options& o, V v) -> Result {
         std::optional<TerminalEncoding> encoding = encodingNamed(*v);
         if (!encoding) return "--encoding is utf-8 or gbk";
         o.encoding = *encoding;
         o.encodingGiven = true;
         return std::nullopt;
       }},
      {"execute", 'e', Takes::Value,
       [](Options& o, V v) -> Result {
         o.executes.push_back(*v);
         return std::nullopt;
       }},
      {"force", 'f', Takes::Nothing,
       [](Options& o, V) -> Result {
         o.force = true;
         return std::nullopt;
       }},
      {"verbose", 'v', Takes::Nothing,
       [](Options& o, V) -> Result {
         o.verbose = true;
         return std::nullopt;
       }},
      {"version", 'V', Takes::Nothing,
       [](Options& o, V) -> Result {
         o.version = true;
         return std::nullopt;
       }},
      {"print-settings", 0, Takes::Nothing,
       [](Options& o, V) -> Result {
         o.printSettings = true;
         return std::nullopt;
       }},
      {"print-defaults", 0, Takes::Nothing,
       [](Options& o, V) -> Result {
         o.printDefaults = true;
         return std::nullopt;
       }},
      {"fail-empty", 0, Takes::Nothing,
       [](Options& o, V) -> Result {
         o.failEmpty = true;
         return std::nullopt;
       }},
      {"table", 't', Takes::Nothing,
       [](Options& o, V) -> Result {
         o.format = ResultFormat::Table;
         return std::nullopt;
       }},
      {"batch", 'B', Takes::Nothing,
       [](Options& o, V) -> Result {
         o.format = ResultFormat::Batch;
         return std::nullopt;
       }},
      {"vertical", 'E', Takes::Nothing,
       [](Options& o, V) -> Result {
         o.format = ResultFormat::Vertical;
         return std::nullopt;
       }},
      {"skip-column-names", 'N', Takes::Nothing,
       [](Options& o, V) -> Result {
         o.skipColumnNames = true;
         return std::nullopt;
       }},
      {"raw", 'r', Takes::Nothing,
       [](Options& o, V) -> Result {
         o.raw = true;
         return std::nullopt;
       }},
      {"tee", 0, Takes::Value,
       [](Options& o, V v) -> Result {
         o.tee = *v;
         return std::nullopt;
       }},
      {"show-warnings", 0, Takes::Nothing,
       [](Options& o, V) -> Result {
         o.showWarnings = true;
         return std::nullopt;
       }},
      {"dry-run", 0, Takes::Nothing,
       [](Options& o, V) -> Result {
         o.dryRun = true;
         return std::nullopt;
       }},
      {"echo", 0, Takes::Nothing,
       [](Options& o, V) -> Result {
         o.echo = true;
         return std::nullopt;
       }},
      {"help", 0, Takes::Nothing,
       [](Options& o, V) -> Result {
         o.help = true;
         return std::nullopt;
       }},
      {"library", 0, Takes::Value,
       [](Options& o, V v) -> Result {
         o.library = *v;
         return std::nullopt;
       }},
      {"vars", 0, Takes::Value,
       [](Options& o, V v) -> Result {
         o.variables = *v;
         return std::nullopt;
       }},
      {"record", 0, Takes::Value,
       [](Options& o, V v) -> Result {
         o.record = *v;
         return std::nullopt;
       }},
      {"value", 0, Takes::Value,
       [](Options& o, V v) -> Result {
         o.verb.value = *v;
         return std::nullopt;
       }},
      {"output", 'o', Takes::Value,
       [](Options& o, V v) -> Result {
         o.verb.outputFile = *v;
         return std::nullopt;
       }},
  };
  return specs;
}

const OptionSpec* findLong(std::string_view name) {
  for (const OptionSpec& spec : optionSpecs()) {
    if (spec.longName == name) return &spec;
  }
  return nullptr;
}

const OptionSpec* findShort(char name) {
  for (const OptionSpec& spec : optionSpecs()) {
    if (spec.shortName != 0 && spec.shortName == name) return &spec;
  }
  return nullptr;
}

// The keys the [cmdsql] group of an option file takes.
bool isCmdsqlGroupKey(std::string_view key) {
  // Each key here has its own test in applyOptionFiles; a key added to this list alone would be
  // accepted and then do nothing.
  for (std::string_view known :
       {"host", "user", "password", "database", "socket", "port", "encoding", "trace", "force",
        "fail-empty", "show-warnings", "verbose"}) {
    if (key == known) return true;
  }
  return false;
}

// Overwrites a secret in the argument list, so that ps and /proc no longer show it.
void blank(char* text) {
  // Each character is replaced in place, so the text keeps its length and terminating null; the
  // caller must have copied the value before.
  for (; *text != '\0'; ++text) *text = 'x';
}

// Decides what to run from the words that are not options. With none, the -e lines or standard
// input take over; a help request finishes early with its help line; otherwise the first word
// names the verb and the rest become its argument.
bool applyVerbWords(const std::vector<std::string>& words, Options& options, std::string& error) {
  if (words.empty()) {
    if (!options.verb.outputFile.empty() || options.verb.value) {
      error = "-o and --value belong to a verb";
      return false;
    }
    // No verb: the -e lines, else standard input, which is the REPL on a terminal.
    options.verb.verb = options.executes.empty() && isatty(STDIN_FILENO) ? Verb::Repl : Verb::Run;
    // For run, outputFile names the script to read, and "-" stands for standard input. With -e
    // lines it stays empty.
    if (options.verb.verb == Verb::Run && options.executes.empty()) options.verb.outputFile = "-";
    return true;
  }
  if (!options.executes.empty()) {
    error = "-e lines and a verb cannot be given together";
    return false;
  }
  if (words[0] == "help") {
    if (words.size() > 2) {
      error = "help takes one verb";
      return false;
    }
    options.help = true;
    if (words.size() == 2) {
      options.helpLine = helpLineOf(words[1]);
      if (!options.helpLine) {
        error = "no help for \"" + words[1] + "\": not a verb or a command";
        return false;
      }
    }
    return true;
  }
  const std::optional<Verb> verb = verbNamed(words[0]);
  if (!verb) {
    error = "unknown verb \"" + words[0] + "\"";
    return false;
  }
  // This comes before the argument checks, so that "run --help" works without a script file.
  if (options.help) {
    options.helpLine = std::string(verbHelp(*verb));
    return true;
  }
  options.verb.verb = *verb;
  std::string text;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (i > 1) text += ' ';
    text += words[i];
  }
  if (*verb == Verb::Run) {
    if (words.size() != 2) {
      error = "run takes one script file (- for standard input)";
      return false;
    }
    options.verb.outputFile = text;
  } else if (*verb == Verb::Repl && words.size() > 1) {
    error = "repl takes no argument";
    return false;
  } else {
    options.verb.text = text;
    if (*verb == Verb::Query || *verb == Verb::Record) {
      options.verb.vertical = takeVerticalMark(options.verb.text);
    }
  }
  // run is let through because it has just stored its script name in the same field.
  if (*verb != Verb::Photo && *verb != Verb::Run && !options.verb.outputFile.empty()) {
    error = "-o belongs to photo";
    return false;
  }
  if (std::optional<std::string> problem = checkVerbLine(options.verb)) {
    error = *problem;
    return false;
  }
  return true;
}

}  // namespace

// Reads argv from left to right and applies options as they are met, so after an error options may
// be partly filled. The words wait until the loop has ended, because -e, -o, --value and --help
// may stand after the verb and applyVerbWords depends on them.
bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    const std::string_view text(arg);
    // A lone "-" is shorter than 2 characters and so counts as a word, which lets "run -" name
    // standard input.
    if (optionsEnded || text.size() < 2 || text[0] != '-') {
      words.emplace_back(text);
      continue;
    }
    if (text == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionSpec* spec = nullptr;
    std::optional<std::string> value;
    char* attached = nullptr;  // where an attached value begins in argv, for blanking
    std::string name;
    if (text.substr(0, 2) == "--") {
      const std::size_t equals = text.find('=');
      name = std::string(text.substr(2, equals == std::string_view::npos ? text.npos : equals - 2));
      spec = findLong(name);
      if (spec != nullptr && equals != std::string_view::npos) {
        if (spec->takes == Takes::Nothing) {
          error = "--" + name + " takes no value";
          return false;
        }
        attached = arg + equals + 1;
        value = std::string(attached);
      }
    } else {
      name = std::string(text.substr(0, 2));
      spec = findShort(text[1]);
      if (spec != nullptr && text.size() > 2) {
        // Short flags cannot be bundled: "-vf" finds verbose, which takes no value, and is refused
        // because of the "f".
        if (spec->takes == Takes::Nothing) {
          error = name + " takes no value";
          return false;
        }
        attached = arg + 2;
        value = std::string(attached);
      }
    }
    if (spec == nullptr) {
      // Cut at the "=" so that a value typed after a mistyped long name is not printed.
      error = "unknown option " + std::string(text.substr(0, text.find('=')));
      return false;
    }
    // An option with Takes::AttachedValue is passed over here, so "-p name" leaves "name" as a
    // word. One with Takes::Value takes the next argument whatever it looks like, even if it
    // begins with "-".
    if (!value && spec->takes == Takes::Value) {
      if (i + 1 >= argc) {
        error = "option " + std::string(text) + " needs a value";
        return false;
      }
      value = std::string(argv[++i]);
    }
    // value already holds its own copy, so the argument can be overwritten. The test on longName
    // covers -p too, as both forms share one row.
    if (spec->longName == "password" && attached != nullptr) blank(attached);
    if (std::optional<std::string> problem = spec->apply(options, value)) {
      error = *problem;
      return false;
    }
  }
  if (options.version || options.printSettings || options.printDefaults) return true;
  return applyVerbWords(words, options, error);
}

// Adds what the option files say to options that parseOptions has already filled. The entries are
// gathered in fromFiles first and copied to the empty fields afterwards; filling the empty fields
// straight away would keep the first line instead of the last.
bool applyOptionFiles(Options& options, std::string& error) {
  ConnectionOptions& c = options.connection;
  if (c.noDefaults) return true;
  std::vector<OptionFileEntry> entries;
  if (!readOptionFiles(c.defaultsFile, c.defaultsExtraFile, entries, error)) {
    error = "cannot read the option file " + error;
    return false;
  }
  // What the files say, taken where the command line said nothing; the later line wins.
  ConnectionOptions fromFiles;
  std::optional<std::string> encoding;
  std::optional<std::string> trace;
  for (const OptionFileEntry& entry : entries) {
    // The client groups hold options of other programs too; the program's own group does not.
    if (entry.group == "cmdsql" && !isCmdsqlGroupKey(entry.key)) {
      error = entry.file + ": unknown option '" + entry.key + "' in the [cmdsql] group";
      return false;
    }
    const std::string value = entry.value.value_or("");
    if (entry.key == "host") fromFiles.host = value;
    if (entry.key == "user") fromFiles.user = value;
    if (entry.key == "password") fromFiles.password = value;
    if (entry.key == "database") fromFiles.database = value;
    if (entry.key == "socket") fromFiles.socket = value;
    if (entry.key == "port") {
      unsigned port = 0;
      // Checked on each port line, even when the command line gave a port; a line without a value
      // arrives as the empty text and is refused.
      if (std::optional<std::string> problem = parsePort(value, port)) {
        error = "in an option file: " + *problem;
        return false;
      }
      fromFiles.port = port;
    }
    if (entry.key == "encoding") encoding = value;
    if (entry.key == "trace") trace = entry.value.value_or("stderr");
    if (entry.key == "force") options.force = true;
    if (entry.key == "fail-empty") options.failEmpty = true;
    if (entry.key == "show-warnings") options.showWarnings = true;
    if (entry.key == "verbose") options.verbose = true;
  }
  if (!c.host) c.host = fromFiles.host;
  if (!c.user) c.user = fromFiles.user;
  // A bare -p means the user wants to be asked, so a password from a file must not take its place.
  if (!c.password && !c.askPassword) c.password = fromFiles.password;
  if (!c.database) c.database = fromFiles.database;
  if (!c.socket) c.socket = fromFiles.socket;
  if (!c.port) c.port = fromFiles.port;
  if (!options.trace) options.trace = trace;
  // Only the last encoding met is checked, and only if it will be used: with --encoding given, the
  // name in a file is not looked at.
  if (encoding && !options.encodingGiven) {
    const std::optional<TerminalEncoding> named = encodingNamed(*encoding);
    if (!named) {
      error = "in an option file: encoding is utf-8 or gbk";
      return false;
    }
    options.encoding = *named;
    options.encodingGiven = true;
  }
  return true;
}

// Lists the entries as they were met, so a key set twice gives two lines, and client group keys
// that cmdsql does not use appear too. An empty text alone is no sign of failure, as --no-defaults
// also gives one.
std::string optionFileArguments(const Options& options, std::string& error) {
  std::vector<OptionFileEntry> entries;
  if (!options.connection.noDefaults &&
      !readOptionFiles(options.connection.defaultsFile, options.connection.defaultsExtraFile,
                       entries, error)) {
    error = "cannot read the option file " + error;
    return "";
  }
  std::string text;
  for (const OptionFileEntry& entry : entries) {
    text += "--" + entry.key;
    // A host entry with the value "db" prints as "--host=db", an entry without a value as the bare
    // "--key". The mask has a fixed length, so it does not show how long the password is.
    if (entry.value) text += "=" + (entry.key == "password" ? "*****" : *entry.value);
    text += "\n";
  }
  return text;
}

}  // namespace cmdsql::tool
