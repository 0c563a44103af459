// The option files cmdsql reads, as the mysql client reads them: "key=value" or "key" lines under
// "[group]" headings, "#" and ";" comment lines, "!include FILE" and "!includedir DIR".
//
// Files: the one --defaults-file names, else /etc/my.cnf, /etc/mysql/my.cnf, $MARIADB_HOME/my.cnf
// (or $MYSQL_HOME/my.cnf) and ~/.my.cnf, those that exist; then the one --defaults-extra-file
// names.  Groups: [client], [client-server], [client-mariadb] and [cmdsql], in the order met, so
// a later line wins.  A named file that cannot be read is an error; a usual one that does not
// exist is skipped.
#ifndef CMDSQL_TOOLS_CMDSQL_OPTION_FILE_H_
#define CMDSQL_TOOLS_CMDSQL_OPTION_FILE_H_

#include <optional>
#include <string>
#include <vector>

namespace cmdsql::tool {

struct OptionFileEntry {
  std::string key;  // "-" for "_", as the command line writes it
  std::optional<std::string> value;
  std::string group;  // "client", "cmdsql", ...
  std::string file;   // where the line stands
};

// The entries of the files, in the order read; false with "FILE: reason" in `error` when a file
// named by an option cannot be read.
bool readOptionFiles(const std::optional<std::string>& defaultsFile,
                     const std::optional<std::string>& extraFile,
                     std::vector<OptionFileEntry>& entries, std::string& error);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_OPTION_FILE_H_
