// A row as `mdb-export -H -d '\t' -Q -e` prints it, for comparing the reader with mdbtools: fields
// separated by tabs, NULL as nothing, backslash, tab, LF and CR written as \\, \t, \n and \r.
#ifndef CMDSQL_TESTS_SUPPORT_EXPORT_LINE_H_
#define CMDSQL_TESTS_SUPPORT_EXPORT_LINE_H_

#include <optional>
#include <string>
#include <vector>

namespace cmdsql::test {

inline std::string exportLine(const std::vector<std::optional<std::string>>& row) {
  std::string line;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) line += '\t';
    for (char c : row[i].value_or("")) {
      switch (c) {
        case '\\':
          line += "\\\\";
          break;
        case '\t':
          line += "\\t";
          break;
        case '\n':
          line += "\\n";
          break;
        case '\r':
          line += "\\r";
          break;
        default:
          line += c;
      }
    }
  }
  return line;
}

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_SUPPORT_EXPORT_LINE_H_
