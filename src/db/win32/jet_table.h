// Reads the rows of one table of an Access (Jet 3 or Jet 4) database file held in memory.
//
// The Windows build's reader of the command dictionary: the pages are read here, in portable
// code, so the same reader runs on Windows and under Wine in the tests.  What it reads:
//   - the system catalog MSysObjects, whose table definition is page 2, to find the table's
//     definition page by name (ASCII letter case ignored);
//   - the table definition, for the columns;
//   - every data page of the file that the table owns, and on it every row that is not deleted.
// Data pages are found by scanning the file for pages that name the table as their owner rather
// than through the table's usage map; a dictionary is small, and every page it owns is a data
// page of it whose deleted rows are marked as such.
//
// The reader reads what the dictionaries are made of and refuses the rest rather than guess:
// files whose pages are encrypted (a non-zero database key in the header), table definitions
// continued on a second page, rows that were moved to another page, Jet 3 rows longer than 256
// bytes, and columns other than text columns.  A refused file does not open.
#ifndef CMDSQL_DB_WIN32_JET_TABLE_H_
#define CMDSQL_DB_WIN32_JET_TABLE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/access_header.h"

namespace cmdsql::db {

// A text as the file stores it: UTF-16LE in Jet 4 (already expanded when it was stored
// compressed), bytes in the header's code page in Jet 3.
struct JetText {
  bool utf16 = false;
  std::string bytes;
};

// Converts a text of the file to the caller's encoding; nullopt when it has no form there.
using JetTextConverter = std::function<std::optional<std::string>(const JetText&)>;

// The values of the text columns `columns` (names in the converter's encoding) of every row of
// table `table`, in the order of the pages and rows of the file, converted with `convert`; a
// NULL value is the empty text.  nullopt when the file is not one the reader reads, has no such
// table or column, a named column is not a text column, or a text does not convert.
std::optional<std::vector<std::vector<std::string>>> readJetTextColumns(
    std::string_view file, const AccessHeader& header, std::string_view table,
    const std::vector<std::string>& columns, const JetTextConverter& convert);

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_WIN32_JET_TABLE_H_
