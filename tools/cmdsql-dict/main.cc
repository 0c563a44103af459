// cmdsql-dict: builds, prints and checks command dictionary files, and shows what any Access
// file holds.  `cmdsql-dict --help` says how.
//
// Choices:
// - Every message goes to standard error after "cmdsql-dict: ", with "FILE:LINE: " where a line
//   of a file is concerned; findings of check go to standard output in the "FILE:LINE: " form
//   (they are its answer), and so do the entries of dump and what build wrote.
// - For a dictionary file, the line of a finding is the row, counted as dump prints the rows.
// - Exit status: 0 done (check: no findings), 1 failure or findings, 2 wrong usage.
// - A password given on the command line can be seen by other users of the machine; the setting
//   cannot.  The password never appears in any output.
#include <string>

#include "arguments.h"
#include "verbs.h"

int main(int argc, char** argv) {
  int status = 0;
  const auto arguments = cmdsql::dict::parseArguments(argc, argv, status);
  if (!arguments) return status;
  if (arguments->command == "build") return cmdsql::dict::build(*arguments);
  if (arguments->command == "dump") return cmdsql::dict::dump(*arguments);
  if (arguments->command == "tables") return cmdsql::dict::tables(*arguments);
  if (arguments->command == "export") return cmdsql::dict::exportTable(*arguments);
  if (arguments->command == "add" || arguments->command == "set" ||
      arguments->command == "remove") {
    return cmdsql::dict::edit(*arguments);
  }
  return cmdsql::dict::check(*arguments);
}
