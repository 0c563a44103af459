// Lookups in the insert buffer that write commands fill.
#ifndef CMDSQL_EXEC_INSERT_BUFFER_H_
#define CMDSQL_EXEC_INSERT_BUFFER_H_

#include <string>
#include <string_view>

namespace cmdsql {

// Where a table and field stand in libraryState().insertBuffer, as "t,f" with 1-based places:
// "0,0" when no entry's table name equals `tableName` ignoring ASCII case, "t,0" when entry t
// matches but none of its assignments has a field name equal to `fieldName` ignoring case, and
// "t,f" when assignment f of entry t matches.  Entries and then assignments are searched from
// the first; the first match wins.  Names are compared whole: backquotes and spaces count.
std::string findInsertTarget(std::string_view tableName, std::string_view fieldName);

}  // namespace cmdsql

#endif  // CMDSQL_EXEC_INSERT_BUFFER_H_
