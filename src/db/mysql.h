// The operations on the host's MySQL connection and record sets.
//
// The stages and executors reach MySQL only through these functions.  Handles are the numbers
// issued by the host's MySQL support component; 0 means none, and an operation given 0 (or a
// handle that is unknown or already freed) fails or does nothing.
#ifndef CMDSQL_DB_MYSQL_H_
#define CMDSQL_DB_MYSQL_H_

#include <string>
#include <string_view>

#include "boundary/library_state.h"

namespace cmdsql::db {

// True when the statement ran.
bool executeStatement(ConnectionHandle connection, std::string_view sql);
// The record set of the last statement's result, standing on its first row, or 0.
RecordSetHandle storeResult(ConnectionHandle connection);
// Reads a field of the current row, by 0-based index or by column name.  Text reads give a
// NULL value as the empty text; byte reads give the exact bytes.  False when nothing was read
// (no row, no such field, a bad handle); `out` is then left empty.
bool readFieldText(RecordSetHandle recordSet, int index, std::string& out);
bool readFieldText(RecordSetHandle recordSet, std::string_view name, std::string& out);
bool readFieldBytes(RecordSetHandle recordSet, int index, std::string& out);
void freeResult(RecordSetHandle recordSet);
// Called right before each INSERT or UPDATE of a batch, and once at the end of a batch.
void beginStatement(ConnectionHandle connection);
void endBatch(ConnectionHandle connection);
// The text escaped for a single-quoted literal in the connection's character set.
std::string escapeText(ConnectionHandle connection, std::string_view text);

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_MYSQL_H_
