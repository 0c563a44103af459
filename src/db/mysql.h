// The operations on the host's MySQL connection and record sets.
//
// The stages and executors reach MySQL only through these functions.  Handles are the numbers
// issued by the host's MySQL support component; 0 means none, and an operation given 0 (or a
// handle that is unknown or already freed) fails or does nothing.  Each call goes through the
// table of db/operations.h, so tests can observe the calls.
#ifndef CMDSQL_DB_MYSQL_H_
#define CMDSQL_DB_MYSQL_H_

#include <optional>
#include <string>
#include <string_view>

#include "db/handles.h"

namespace cmdsql::db {

// True when the statement ran.  Results still pending from an earlier statement are dropped first.
// With the setting CMDSQL_SERVER_WARNINGS=1 the server's warnings of a statement that ran are
// kept as warnings of the call (see dictionary/settings.h): here for a statement without a result
// set, by storeResult for one with a result set (a result never stored leaves them unread).
bool executeStatement(ConnectionHandle connection, std::string_view sql);
// The record set of the last statement's result, standing on its first row, or 0 (no result
// set, e.g. after an UPDATE or a failed statement).  A result without rows gives a record set
// whose reads fail.
RecordSetHandle storeResult(ConnectionHandle connection);
// Reads a field of the current row, by 0-based index or by column name (the exact name, else the
// first that matches ignoring ASCII case).  Text reads give the value up to its first zero byte,
// numbers and dates in MySQL's text form, and a NULL value as the empty text; byte reads give the
// exact bytes (NULL: 0 bytes).  False when nothing was read (no row, no such field, a bad handle);
// `out` is then left empty.
bool readFieldText(RecordSetHandle recordSet, int index, std::string& out);
bool readFieldText(RecordSetHandle recordSet, std::string_view name, std::string& out);
bool readFieldBytes(RecordSetHandle recordSet, int index, std::string& out);
// The same bytes added at the end of `out`, which is left as it was when nothing was read: the
// photo read puts them straight after the head of the block it hands out.
bool appendFieldBytes(RecordSetHandle recordSet, int index, std::string& out);
void freeResult(RecordSetHandle recordSet);
// True when column `index` (0-based) of the record set holds binary large objects, as the server
// describes the result (a BLOB column of any size, or an expression of that type, in the binary
// character set; TEXT columns are not).  False for a bad handle or index.
bool columnIsBlob(RecordSetHandle recordSet, int index);
// Called right before each INSERT or UPDATE of a batch: drops results still pending on the
// connection so the statement meets it in a clean state.
void beginStatement(ConnectionHandle connection);
// Called once at the end of a batch: drops pending results as well, and leaves transactions to
// the host that owns the connection (nothing is committed or rolled back here).
void endBatch(ConnectionHandle connection);
// The text escaped for a single-quoted literal in the connection's character set (a GBK character
// whose second byte is "\" stays whole; a quote cannot end the literal).  None when the escaping
// failed (the handle is not a live connection, or the memory ran out): a statement must then not
// be built with the text left out.
std::optional<std::string> escapeText(ConnectionHandle connection, std::string_view text);

// Called whenever the host sets its current record set.  The platform may remember where it last
// found the current row of a record set, so that the next read walks no further than the host's
// cursor moved since; a handle the host freed may come back for a new record set, so all of it
// is forgotten here.  Not part of the table of db/operations.h: it concerns the platform's own
// bookkeeping, not a statement or a record set of the server.
void forgetRecordSetPositions();

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_MYSQL_H_
