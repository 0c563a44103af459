// How query and record show a result, as the mysql client shows one:
//   table     boxed columns and "N rows in set" (the default when standard output is a terminal)
//   batch     a line of tab-separated values a row, the column names first (the default
//             otherwise); NULL as NULL; a backslash, tab, newline and zero byte in a value as
//             \\, \t, \n and \0, unless raw
//   vertical  one "name: value" line a column, each row under a "*** N. row ***" line (-E, \G)
// Texts are the terminal's: widths count a wide (East Asian) character of UTF-8 as two columns,
// and a GBK character as its two bytes.
#ifndef CMDSQL_TOOLS_CMDSQL_RESULT_FORMAT_H_
#define CMDSQL_TOOLS_CMDSQL_RESULT_FORMAT_H_

#include <optional>
#include <string>
#include <vector>

#include "encoding.h"

namespace cmdsql::tool {

enum class ResultFormat { Table, Batch, Vertical };

struct FormatSettings {
  ResultFormat format = ResultFormat::Batch;
  bool columnNames = true;  // -N leaves them out (table and batch)
  bool raw = false;         // -r: batch values as they are
  TerminalEncoding encoding = TerminalEncoding::Utf8;
};

struct ResultTable {
  std::vector<std::string> names;
  std::vector<std::vector<std::optional<std::string>>> rows;  // none: NULL
};

// The result as the format shows it, every line ended by "\n".  The table's "N rows in set" (or
// "Empty set") line is the caller's, who knows whether the rows are all of them.
std::string formatResult(const ResultTable& result, const FormatSettings& settings);

// The columns a text takes on the terminal.
std::size_t displayWidth(const std::string& text, TerminalEncoding encoding);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_RESULT_FORMAT_H_
