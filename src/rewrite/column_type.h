// The declared type of one column, asked of the server on the stored connection.
#ifndef CMDSQL_REWRITE_COLUMN_TYPE_H_
#define CMDSQL_REWRITE_COLUMN_TYPE_H_

#include <string>
#include <string_view>

namespace cmdsql {

// The type name without length, precision or value list ("varchar(20)" gives "varchar"), or the
// empty text when the lookup fails or the table has no such column.  Sends "show columns from " +
// table + " like '" + field + "'" with the table as written and the field escaped for the
// connection's character set: a quote in it stays part of the pattern, while "%" and "_" still
// match by pattern (the first matching column's type is returned).
std::string lookupColumnType(std::string_view tableName, std::string_view fieldName);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_COLUMN_TYPE_H_
