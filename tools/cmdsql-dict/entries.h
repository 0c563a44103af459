// The entries of a dictionary as cmdsql-dict reads them: from a TSV file of UTF-8 lines
// "中文名称<TAB>英文名称", and the checks of texts that the library reads in GBK.
#ifndef CMDSQL_TOOLS_CMDSQL_DICT_ENTRIES_H_
#define CMDSQL_TOOLS_CMDSQL_DICT_ENTRIES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmdsql::dict {

struct Entry {
  std::string key;    // 中文名称, UTF-8
  std::string value;  // 英文名称, UTF-8
  int line;           // of the TSV file; for a dictionary file, the row (the line of dump)
};

// The whole file, or nullopt with the operating system's reason in `error`.
std::optional<std::string> readFile(const std::string& path, std::string& error);

// Writes the file beside its place and renames it there, so a reader never sees half a file.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// The entries of a TSV file.  A UTF-8 byte-order mark and CR before LF are skipped, and so are
// empty lines.  Lines that are not UTF-8 or not two fields are added to `problems` as
// "LINE: reason" (the first 20 of them), and then no entries are returned.
std::optional<std::vector<Entry>> parseTsv(std::string_view text,
                                           std::vector<std::string>& problems);

// A row as `mdb-export -H -d '\t' -Q -e` prints it: fields separated by tabs, NULL as nothing,
// backslash, tab, LF and CR written as \\, \t, \n and \r.
std::string exportLine(const std::vector<std::optional<std::string>>& fields);

// Nullopt when the UTF-8 text has a GBK form; otherwise the first character it has not, written
// as "😀 (U+1F600)".
std::optional<std::string> characterWithoutGbk(std::string_view utf8);

}  // namespace cmdsql::dict

#endif  // CMDSQL_TOOLS_CMDSQL_DICT_ENTRIES_H_
