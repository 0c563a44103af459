// The declared type of one column, asked of the server.
#ifndef CMDSQL_REWRITE_COLUMN_TYPE_H_
#define CMDSQL_REWRITE_COLUMN_TYPE_H_

#include <optional>
#include <string>
#include <string_view>

#include "boundary/library_state.h"

namespace cmdsql {

// The type name without length, precision or value list ("varchar(20)" gives "varchar",
// "int(10) unsigned" gives "int", "int unsigned" comes back whole), asked on `connection` with
// "show columns from " + table + " like '" + pattern + "'".  The table goes in as written; the
// pattern is the field name with "\", "%" and "_" escaped, so it matches that one column only
// ("user_name" never takes the type of "userXname"), then escaped for the connection's character
// set, so a quote in the name stays part of it.
//
// The empty text when the table has no such column; none when the lookup itself failed (the
// server refused the statement, as it does for an empty or unknown table name, or the connection
// is gone): the caller cannot tell then whether the column exists.  The server's error of a
// failed lookup is the reason of the call.
std::optional<std::string> lookupColumnType(ConnectionHandle connection, std::string_view tableName,
                                            std::string_view fieldName);

// The same on the connection stored in the library state, with a failed lookup given as the
// empty text and no reason.
std::string lookupColumnType(std::string_view tableName, std::string_view fieldName);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_COLUMN_TYPE_H_
