// Connections: opening, adopting and closing them, and running statements on them.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "cmdsql/mysql_support.h"
#include "support/handle_table.h"
#include "support/no_throw.h"

namespace cmdsql::support {
namespace {

constexpr const char* kUnknownConnection = "not a connection handle of this component";

// mysql_library_init is not safe to run from two threads at once; mysql_init would run it lazily.
MYSQL* newClient() {
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
  return mysql_init(nullptr);
}

// Kept in a fixed buffer (Connector/C's messages have the same bound), so that recording the
// message of a failed connect needs no memory of its own.
struct ConnectError {
  std::mutex mutex;
  char text[MYSQL_ERRMSG_SIZE] = {};
};

ConnectError& connectError() {
  static ConnectError e;
  return e;
}

void setConnectError(const char* text) {
  ConnectError& e = connectError();
  std::lock_guard lock(e.mutex);
  const size_t length = text != nullptr ? std::min(strlen(text), sizeof e.text - 1) : 0;
  if (length != 0) memcpy(e.text, text, length);
  e.text[length] = '\0';
}

// Reads and drops whatever results the connection still holds, so that it accepts a statement.
void drainResults(Connection& c) {
  // First the set the last statement left unread, then, in the loop, the further results of a
  // statement such as a CALL. The client library refuses a new query while results are
  // outstanding.
  if (c.resultPending) {
    c.resultPending = false;
    if (MYSQL_RES* r = mysql_store_result(c.mysql)) mysql_free_result(r);
  }
  while (mysql_more_results(c.mysql) && mysql_next_result(c.mysql) == 0) {
    if (mysql_field_count(c.mysql) > 0) {
      if (MYSQL_RES* r = mysql_store_result(c.mysql)) mysql_free_result(r);
    }
  }
}

bool execute(Connection& c, const char* sql, size_t length) {
  // Draining comes before the guard because guardAdmits may send a query of its own, which needs
  // the connection free of results too.
  drainResults(c);
  if (!guardAdmits(c)) return false;
  const bool ran = mysql_real_query(c.mysql, sql, length) == 0;
  if (ran) c.resultPending = mysql_field_count(c.mysql) > 0;
  guardObserve(c, ran);
  return ran;
}

int32_t store(Connection& c) {
  if (!c.resultPending) return 0;
  c.resultPending = false;
  MYSQL_RES* result = mysql_store_result(c.mysql);
  if (result == nullptr) return 0;
  // Runs before the allocation below, so the guard has judged the statement even when that throws.
  guardObserveStored(c);
  std::shared_ptr<RecordSet> recordSet;
  try {
    recordSet = std::make_shared<RecordSet>(result);
  } catch (...) {
    mysql_free_result(result);
    throw;
  }
  // Puts the first row in place, so fields can be read before any call to cmdsql_mysql_next_row.
  // An empty set leaves the row null and still gets a handle.
  recordSet->advance();
  return addRecordSet(std::move(recordSet));
}

// Registers a connection the component opened; closed again when it cannot be registered.
int32_t addOwnedConnection(MYSQL* mysql) {
  std::shared_ptr<Connection> connection;
  try {
    connection = std::make_shared<Connection>(mysql, true);
  } catch (...) {
    // Until make_shared succeeds nothing owns the pointer. Afterwards Connection's destructor
    // closes it, also when addConnection throws.
    mysql_close(mysql);
    throw;
  }
  return addConnection(std::move(connection));
}

}  // namespace
}  // namespace cmdsql::support

using namespace cmdsql::support;

extern "C" {

int32_t cmdsql_mysql_connect(const char* host, unsigned int port, const char* user,
                             const char* password, const char* database, const char* unix_socket) {
  return noThrow(int32_t{0}, [&]() -> int32_t {
    MYSQL* mysql = newClient();
    if (mysql == nullptr) {
      setConnectError("out of memory");
      return 0;
    }
    // Must be set before the connect to take part in the handshake. The escaping in
    // cmdsql_mysql_escape_text goes by this character set.
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "gbk");
    if (mysql_real_connect(mysql, host, user, password, database, port, unix_socket, 0) ==
        nullptr) {
      // The message lives inside the handle, so it is copied before mysql_close frees it.
      setConnectError(mysql_error(mysql));
      mysql_close(mysql);
      return 0;
    }
    try {
      return addOwnedConnection(mysql);
    } catch (...) {
      setConnectError("out of memory");
      return 0;
    }
  });
}

int32_t cmdsql_mysql_adopt(void* mysql) {
  return noThrow(int32_t{0}, [&]() -> int32_t {
    if (mysql == nullptr) return 0;
    auto* m = static_cast<MYSQL*>(mysql);
    // A pointer already registered gets its existing handle, because the pending flag and the
    // guard live in the entry. A connection the component opened itself stays owned.
    if (int32_t existing = findConnectionHandle(m)) return existing;
    return addConnection(std::make_shared<Connection>(m, false));
  });
}

const char* cmdsql_mysql_last_error(int32_t connection) {
  return noThrow(kUnknownConnection, [&]() -> const char* {
    // Handle 0, the answer of a failed connect, selects the connect message. A later successful
    // connect does not clear it.
    if (connection == 0) {
      ConnectError& e = connectError();
      std::lock_guard lock(e.mutex);
      return e.text;
    }
    auto c = findConnection(connection);
    if (c == nullptr) return kUnknownConnection;
    // A refused statement never reached the server, so mysql_error would speak of something else.
    return c->guard.refused ? kGuardRefusal : mysql_error(c->mysql);
  });
}

// Runs and stores in one call. The answer 0 can mean a failure or a statement without a result
// set; cmdsql_mysql_statement_outcome tells them apart.
int32_t cmdsql_mysql_query(int32_t connection, const char* sql) {
  return noThrow(int32_t{0}, [&]() -> int32_t {
    auto c = findConnection(connection);
    if (c == nullptr || sql == nullptr) return 0;
    if (!execute(*c, sql, std::char_traits<char>::length(sql))) return 0;
    return store(*c);
  });
}

void cmdsql_mysql_disconnect(int32_t connection) {
  noThrow([&] { removeConnection(connection); });
}

int32_t cmdsql_mysql_execute_statement(int32_t connection, const char* sql, size_t length) {
  return noThrow(int32_t{0}, [&]() -> int32_t {
    auto c = findConnection(connection);
    if (c == nullptr || (sql == nullptr && length != 0)) return 0;
    return execute(*c, sql != nullptr ? sql : "", length) ? 1 : 0;
  });
}

int32_t cmdsql_mysql_store_result(int32_t connection) {
  return noThrow(int32_t{0}, [&]() -> int32_t {
    auto c = findConnection(connection);
    return c != nullptr ? store(*c) : 0;
  });
}

int cmdsql_mysql_statement_outcome(int32_t connection, unsigned* error_number, int* has_result_set,
                                   int64_t* count) {
  return noThrow(0, [&] {
    auto c = findConnection(connection);
    if (c == nullptr || error_number == nullptr || has_result_set == nullptr || count == nullptr) {
      return 0;
    }
    if (c->guard.refused) {
      *error_number = 0;
      *has_result_set = 0;
      *count = -1;
      return 1;
    }
    *error_number = mysql_errno(c->mysql);
    *has_result_set = mysql_field_count(c->mysql) > 0 ? 1 : 0;
    // The library reports -1, as unsigned, after an error and for a query whose rows are not
    // stored yet; once stored, it gives their number.
    const my_ulonglong rows = mysql_affected_rows(c->mysql);
    *count = rows == static_cast<my_ulonglong>(-1) ? -1 : static_cast<int64_t>(rows);
    return 1;
  });
}

unsigned int cmdsql_mysql_warning_count(int32_t connection) {
  return noThrow(0u, [&]() -> unsigned int {
    auto c = findConnection(connection);
    if (c == nullptr || c->guard.refused) return 0;
    return mysql_warning_count(c->mysql);
  });
}

const char* cmdsql_mysql_sqlstate(int32_t connection) {
  auto c = findConnection(connection);
  return c != nullptr ? mysql_sqlstate(c->mysql) : "HY000";
}

void cmdsql_mysql_begin_statement(int32_t connection) {
  noThrow([&] {
    // Also clears resultPending, so a result not stored by now is lost to
    // cmdsql_mysql_store_result.
    if (auto c = findConnection(connection)) drainResults(*c);
  });
}

void cmdsql_mysql_end_batch(int32_t connection) {
  noThrow([&] {
    if (auto c = findConnection(connection)) drainResults(*c);
  });
}

// Each byte may become two, plus the closing NUL: 10 bytes need 21. With out_size 21 the limit is
// (21 - 1) / 2 = 10 and the call goes on; with 20 it is 19 / 2 = 9 and the call fails. Testing
// out_size for 0 first keeps the subtraction from wrapping.
size_t cmdsql_mysql_escape_text(int32_t connection, const char* text, size_t length, char* out,
                                size_t out_size) {
  constexpr size_t kFailed = static_cast<size_t>(-1);
  return noThrow(kFailed, [&]() -> size_t {
    auto c = findConnection(connection);
    // out_size < 2 * length + 1, without overflowing for a length near the top of size_t.
    if (c == nullptr || out == nullptr || out_size == 0 || length > (out_size - 1) / 2) {
      return kFailed;
    }
    const char* from = text;
    if (from == nullptr) {
      if (length != 0) return kFailed;
      from = "";
    }
    // Escaping depends on the connection's character set: in GBK the second byte of a character
    // can be 0x5C, the backslash, and must not be escaped on its own.
    unsigned long written = mysql_real_escape_string(c->mysql, out, from, length);
    if (written == static_cast<unsigned long>(-1)) return kFailed;
    return written;
  });
}

}  // extern "C"
