/*
 * Refuses further statements on a guarded connection once the server has ended its transaction.
 * guardAdmits runs before a statement, guardObserve after it and guardObserveStored once its rows
 * are read. A success is judged by the server's status flag; a failure only sets checkPending,
 * which settle resolves before the next statement or when the state is read. A recorded end stays
 * until the guard is set anew.
 */
#include "support/transaction_guard.h"

#include <errmsg.h>
#include <mysql.h>

#include "cmdsql/mysql_support.h"
#include "support/handle_table.h"
#include "support/no_throw.h"

namespace cmdsql::support {

const char* const kGuardRefusal =
    "not run: the server ended the transaction this connection guards (see its guard state)";

namespace {

bool inTransactionFlag(MYSQL* mysql) {
  unsigned int status = 0;
  if (mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0) return false;
  return (status & SERVER_STATUS_IN_TRANS) != 0;
}

void trip(TransactionGuard& g, unsigned errorNumber) {
  // Statements count from 1, so endedAt 0 means no end seen. If the third hits a deadlock, endedAt
  // is 3; errorNumber 0 marks an end by a successful statement, such as COMMIT.
  g.endedAt = g.statements;
  g.errorNumber = errorNumber;
}

// Asks the server whether the transaction survived the failed statement.  A connection that
// cannot answer has lost its transaction with it.
void settle(Connection& c) {
  TransactionGuard& g = c.guard;
  if (!g.checkPending) return;
  g.checkPending = false;
  // Read first, because the query below overwrites it.
  const unsigned failure = mysql_errno(c.mysql);
  static const char kQuery[] = "SELECT @@in_transaction";
  bool open = false;
  if (mysql_real_query(c.mysql, kQuery, sizeof kQuery - 1) == 0) {
    if (MYSQL_RES* result = mysql_store_result(c.mysql)) {
      MYSQL_ROW row = mysql_fetch_row(result);
      open = row != nullptr && row[0] != nullptr && row[0][0] == '1';
      mysql_free_result(result);
    }
  }
  if (!open) trip(g, failure != 0 ? failure : CR_UNKNOWN_ERROR);
}

}  // namespace

bool guardAdmits(Connection& c) {
  TransactionGuard& g = c.guard;
  g.refused = false;
  if (!g.on) return true;
  // Settled before counting, so an end is charged to the failed statement, not the new one.
  settle(c);
  if (g.endedAt != 0) {
    g.refused = true;
    return false;
  }
  ++g.statements;
  return true;
}

void guardObserve(Connection& c, bool ran) {
  TransactionGuard& g = c.guard;
  if (!g.on || g.endedAt != 0) return;
  if (!ran) {
    // The error alone does not decide: a duplicate key normally undoes one statement, a deadlock
    // the whole transaction.
    g.checkPending = true;
  } else if (mysql_field_count(c.mysql) == 0 && !inTransactionFlag(c.mysql)) {
    trip(g, 0);
  }
}

void guardObserveStored(Connection& c) {
  TransactionGuard& g = c.guard;
  if (g.on && g.endedAt == 0 && !g.checkPending && !inTransactionFlag(c.mysql)) trip(g, 0);
}

}  // namespace cmdsql::support

using namespace cmdsql::support;

extern "C" {

int cmdsql_mysql_guard_transaction(int32_t connection, int on) {
  return noThrow(0, [&] {
    auto c = findConnection(connection);
    if (c == nullptr) return 0;
    c->guard = TransactionGuard{};
    c->guard.on = on != 0;
    return 1;
  });
}

int cmdsql_mysql_guard_state(int32_t connection, int64_t* statements, int64_t* ended_at,
                             unsigned* error_number) {
  return noThrow(0, [&] {
    auto c = findConnection(connection);
    if (c == nullptr || !c->guard.on || statements == nullptr || ended_at == nullptr ||
        error_number == nullptr) {
      return 0;
    }
    settle(*c);
    *statements = c->guard.statements;
    *ended_at = c->guard.endedAt;
    *error_number = c->guard.errorNumber;
    return 1;
  });
}

}  // extern "C"
