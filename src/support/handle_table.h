// The table behind the component's handles.
//
// Every connection and record set the component hands out is an entry of one table, keyed by a
// signed 32-bit number.  Numbers count up from 1 and are never issued twice while the component is
// loaded (after 2^31 - 1 the count starts again at 1 and skips numbers still in use), so a stale
// handle finds no entry instead of somebody else's.  Lookups give shared ownership: an entry that
// is removed while a call still uses it is released when that call ends.
#ifndef CMDSQL_SUPPORT_HANDLE_TABLE_H_
#define CMDSQL_SUPPORT_HANDLE_TABLE_H_

#include <mysql.h>

#include <cstdint>
#include <memory>

#include "support/transaction_guard.h"

namespace cmdsql::support {

struct Connection {
  MYSQL* mysql = nullptr;
  bool owned = false;          // opened by the component, closed with the entry
  bool resultPending = false;  // the last statement left a result set that was not stored
  TransactionGuard guard;      // off unless the host switched it on

  Connection(MYSQL* m, bool own) : mysql(m), owned(own) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

struct RecordSet {
  MYSQL_RES* result = nullptr;
  MYSQL_ROW row = nullptr;  // the current row, null before the first and after the last
  unsigned long* lengths = nullptr;

  explicit RecordSet(MYSQL_RES* r) : result(r) {}
  ~RecordSet();
  RecordSet(const RecordSet&) = delete;
  RecordSet& operator=(const RecordSet&) = delete;

  // Moves to the next row; false at the end.
  bool advance();
};

// Registers an entry and returns its new handle (never 0).
int32_t addConnection(std::shared_ptr<Connection> connection);
int32_t addRecordSet(std::shared_ptr<RecordSet> recordSet);

// The entry of a handle, or null for 0, an unknown handle or a handle of the other kind.
std::shared_ptr<Connection> findConnection(int32_t handle);
std::shared_ptr<RecordSet> findRecordSet(int32_t handle);

// The handle under which this MYSQL* is registered, or 0.
int32_t findConnectionHandle(const MYSQL* mysql);

// Removes the entry; unknown handles are ignored.
void removeConnection(int32_t handle);
void removeRecordSet(int32_t handle);

}  // namespace cmdsql::support

#endif  // CMDSQL_SUPPORT_HANDLE_TABLE_H_
