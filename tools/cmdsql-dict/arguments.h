// The command line of cmdsql-dict: its commands, their operands and options.
#ifndef CMDSQL_TOOLS_CMDSQL_DICT_ARGUMENTS_H_
#define CMDSQL_TOOLS_CMDSQL_DICT_ARGUMENTS_H_

#include <optional>
#include <string>
#include <vector>

namespace cmdsql::dict {

struct Arguments {
  std::string command;
  std::vector<std::string> files;       // the operands after the command
  std::optional<std::string> password;  // nullopt: the setting
  bool noPassword = false;
  bool jet3 = false;
  bool memo = false;
  bool header = false;  // export: a line of column names first
};

// The arguments, or nullopt with the exit status in `status` when they are wrong (the message
// is on standard error) or ask for the help or the version (printed).
std::optional<Arguments> parseArguments(int argc, char** argv, int& status);

// A message on standard error after "cmdsql-dict: ".
void complain(const std::string& message);

}  // namespace cmdsql::dict

#endif  // CMDSQL_TOOLS_CMDSQL_DICT_ARGUMENTS_H_
