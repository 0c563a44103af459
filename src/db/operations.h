// The table of functions behind the operations of db/mysql.h.
//
// Every operation of db/mysql.h calls through the table in force.  The platform provides the
// default table (on Linux: the host's MySQL support component, libcmdsql_mysql.so).  A test can
// install a table whose functions observe each call and then call the defaults, to see the order
// of calls on a real server; the table is plain data, so the wrapper keeps the defaults itself.
#ifndef CMDSQL_DB_OPERATIONS_H_
#define CMDSQL_DB_OPERATIONS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "db/handles.h"

namespace cmdsql::db {

struct Operations {
  bool (*executeStatement)(ConnectionHandle connection, std::string_view sql);
  RecordSetHandle (*storeResult)(ConnectionHandle connection);
  bool (*readFieldTextAt)(RecordSetHandle recordSet, int index, std::string& out);
  bool (*readFieldTextNamed)(RecordSetHandle recordSet, std::string_view name, std::string& out);
  // Adds the bytes at the end of `out`, which it leaves as it was when nothing was read.
  bool (*readFieldBytes)(RecordSetHandle recordSet, int index, std::string& out);
  void (*freeResult)(RecordSetHandle recordSet);
  void (*beginStatement)(ConnectionHandle connection);
  void (*endBatch)(ConnectionHandle connection);
  std::string (*escapeText)(ConnectionHandle connection, std::string_view text);
  bool (*columnIsBlob)(RecordSetHandle recordSet, int index);
};

// The platform's table.
const Operations& defaultOperations();

// What the last statement that the platform ran on a connection did, for the trace and the
// reasons, which db/mysql.cc produces the same way on every platform.
struct StatementOutcome {
  // The server's error number, or 0: the statement ran, or it failed before it reached the
  // server (no such connection, no MySQL API to call), and then `message` says why.
  unsigned errorNumber = 0;
  std::string sqlState;  // the server's SQLSTATE of the error; empty without one
  std::string message;   // the server's message (in the connection's character set, GBK)
  bool hasResultSet = false;
  // The affected rows; for a result set its number of rows once it has been stored, else -1.
  int64_t count = -1;
};

// The platform's answer for the last statement it ran on `connection` (through the table's
// executeStatement and storeResult).  Not part of the table: it reads what the platform saw and
// sends nothing, so a table of a test's own still gets the platform's outcome.
StatementOutcome lastStatementOutcome(ConnectionHandle connection);

// The number of warnings the server counted for the last statement on `connection` (known once
// it ran; for a result set once it is stored); 0 when there is no such connection.  Like
// lastStatementOutcome it reads what the platform saw and sends nothing.
unsigned warningCount(ConnectionHandle connection);

// The table in force: the platform's until setOperations replaces it.
const Operations& currentOperations();

// Makes a copy of `operations` the table in force; setOperations(defaultOperations()) restores
// the platform's.  Every function of the table must be set.
void setOperations(const Operations& operations);

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_OPERATIONS_H_
