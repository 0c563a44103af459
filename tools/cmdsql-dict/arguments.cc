/*
 * Turns the argument vector into an Arguments value, or into an exit status with the text already
 * printed. parseArguments goes over the vector twice: first for help and version requests, then to
 * sort the rest into options and plain words, the first of which is the command. operandsOf gives
 * each command one pattern string that both fixes how many operands are accepted and appears in
 * the usage message. Wrong input ends in usageError, which prints through complain and yields
 * status 2. No operand is opened or checked here beyond its count.
 */
#include "arguments.h"

#include <algorithm>
#include <iostream>

#include "cmdsql/cmdsql.h"

namespace cmdsql::dict {
namespace {

// Kept by hand: a new command also needs a pattern in operandsOf, and a new option a branch in the
// second loop of parseArguments.
constexpr const char* kHelp =
    "usage: cmdsql-dict COMMAND FILE... [OPTION...]\n"
    "Builds, prints and checks command dictionaries: Access files whose table 命令表 maps each\n"
    "中文名称 (a Chinese function name followed by \"()\") to its 英文名称 (the SQL function).\n"
    "\n"
    "Commands:\n"
    "  build IN.tsv OUT.mdb   write a dictionary from the UTF-8 lines \"中文名称<TAB>英文名称\"\n"
    "                         of IN.tsv (a Jet 4 file, protected with the dictionary password)\n"
    "  dump FILE              print the entries of a dictionary as such lines\n"
    "  check FILE             report entries that translation cannot use; FILE is a dictionary\n"
    "                         or a .tsv file; exits 1 when it finds any\n"
    "  tables FILE            print the names of the user tables of any Access file, one a line\n"
    "  export FILE TABLE      print every column of a table, a line a row: fields separated\n"
    "                         by tabs, NULL as nothing, backslash, tab, LF and CR written as\n"
    "                         \\\\, \\t, \\n and \\r; numbers in decimal, dates as\n"
    "                         MM/DD/YY HH:MM:SS, Yes/No as 1 or 0, binary values left out\n"
    "  add FILE NAME VALUE    add the entry NAME (a 中文名称) with VALUE to a dictionary\n"
    "  set FILE NAME VALUE    give the entry NAME the value VALUE\n"
    "  remove FILE NAME       remove the entry NAME\n"
    "                         (these three rewrite FILE in place, keeping its Jet version and\n"
    "                         password; when anything fails the old file stays as it was)\n"
    "  --help                 print this text\n"
    "  --version              print the version\n"
    "\n"
    "Options:\n"
    "  --password P, --password=P\n"
    "                         the dictionary password: build protects the file with it, the\n"
    "                         other commands open the file with it\n"
    "  --no-password          build: write a file without a password\n"
    "  --jet3                 build: write an Access 97 (Jet 3) file\n"
    "  --memo                 build: make 英文名称 a Memo column, for values of more than 255\n"
    "                         characters\n"
    "  --header               export: print the column names first\n"
    "\n"
    "Settings:\n"
    "  CMDSQL_DICTIONARY_PASSWORD\n"
    "                         the dictionary password when --password is not given; when it is\n"
    "                         unset, the password of the dictionaries in use.  Unlike an option,\n"
    "                         a setting is not seen by other users of the machine.\n"
    "  CMDSQL_DICTIONARY_CODEPAGE\n"
    "                         the code page of the text of Access 97 (Jet 3) files whose header\n"
    "                         says 1252 (Western); 936 (GBK) when unset, since such files made on\n"
    "                         Chinese systems hold GBK.  1252 reads Western files as they say.\n"
    "All texts are printed in UTF-8.\n";

// Returns the status so that a caller can print and set `status` in one statement; 2 keeps usage
// errors apart from the 1 of a failed help output.
int usageError(const std::string& message) {
  complain(message);
  std::cerr << "Try 'cmdsql-dict --help'.\n";
  return 2;
}

// What the command takes after its name; nullptr for no command.
const char* operandsOf(const std::string& command) {
  // parseArguments counts the spaces, so the operands are parted by single spaces and no operand
  // name may hold one: "FILE NAME VALUE" has two spaces and asks for three operands.
  if (command == "build") return "IN.tsv OUT.mdb";
  if (command == "dump" || command == "check" || command == "tables") return "FILE";
  if (command == "export") return "FILE TABLE";
  if (command == "add" || command == "set") return "FILE NAME VALUE";
  if (command == "remove") return "FILE NAME";
  return nullptr;
}

}  // namespace

// The arguments, or the exit status when they are wrong or ask for help.
std::optional<Arguments> parseArguments(int argc, char** argv, int& status) {
  // `status` is written only on the ways out that return nullopt; on success the caller's value
  // stays.
  Arguments arguments;
  std::vector<std::string> words;
  // A pass of its own lets a help request win over any mistake elsewhere on the line. It also wins
  // as the value of an option: `build --password --help` prints the help.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << kHelp;
      // Flushing here makes a failed write, such as one to a full disk, show in the exit status.
      status = std::cout.flush() ? 0 : 1;
      return std::nullopt;
    }
    if (argument == "--version") {
      std::cout << "cmdsql-dict " << CMDSQL_VERSION << '\n';
      status = std::cout.flush() ? 0 : 1;
      return std::nullopt;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--password") {
      if (i + 1 == argc) {
        status = usageError("--password needs a value");
        return std::nullopt;
      }
      // The next argument is taken whatever it looks like, so `--password --jet3` sets the
      // password "--jet3". When the option is repeated, the last one counts.
      arguments.password = argv[++i];
    } else if (argument.starts_with("--password=")) {
      // 11 is the length of "--password=". Nothing after the sign gives an empty password, which
      // is still a set one and differs from nullopt.
      arguments.password = argument.substr(11);
    } else if (argument == "--no-password") {
      arguments.noPassword = true;
    } else if (argument == "--jet3") {
      arguments.jet3 = true;
    } else if (argument == "--memo") {
      arguments.memo = true;
    } else if (argument == "--header") {
      arguments.header = true;
    } else if (argument.starts_with("-") && argument != "-") {
      status = usageError("unknown option " + argument);
      return std::nullopt;
    } else {
      // A lone "-" lands here too. Other words that begin with a dash are refused above, "--"
      // among them, so such a file has to be given as ./-name.
      words.push_back(argument);
    }
  }
  if (words.empty()) {
    status = usageError("no command given");
    return std::nullopt;
  }
  arguments.command = words.front();
  arguments.files.assign(words.begin() + 1, words.end());
  const char* operands = operandsOf(arguments.command);
  // An unknown command gives an empty string, as a std::string must not be made from nullptr.
  const std::string wanted = operands == nullptr ? "" : operands;
  // Only the first problem is reported. The unknown command must be tested first, since the count
  // below means nothing without a pattern.
  if (operands == nullptr) {
    status = usageError("unknown command " + arguments.command);
  } else if (arguments.files.size() !=
             static_cast<std::size_t>(std::count(wanted.begin(), wanted.end(), ' ') + 1)) {
    status = usageError("usage: cmdsql-dict " + arguments.command + " " + wanted);
  } else if ((arguments.noPassword || arguments.jet3 || arguments.memo) &&
             arguments.command != "build") {
    // With several of these options given, the message names the first in the order of this
    // expression.
    status = usageError(std::string(arguments.noPassword ? "--no-password"
                                    : arguments.jet3     ? "--jet3"
                                                         : "--memo") +
                        " is an option of build only");
  } else if (arguments.header && arguments.command != "export") {
    status = usageError("--header is an option of export only");
  } else if (arguments.noPassword && arguments.password) {
    status = usageError("--password and --no-password exclude each other");
  } else {
    return arguments;
  }
  return std::nullopt;
}

// Prints and nothing more; the exit status is left to the caller.
void complain(const std::string& message) {
  std::cerr << "cmdsql-dict: " << message << '\n';
}

}  // namespace cmdsql::dict
