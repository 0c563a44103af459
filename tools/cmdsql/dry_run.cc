/*
 * Keeps statements inside one transaction, rolls it back and reports what became of it. begin
 * creates a temporary marker table, opens the transaction, inserts one row and turns the guard on;
 * end fetches what the guard saw, rolls back and counts the marker rows. A row that survives the
 * rollback proves a commit in between. Without the marker, the guard's report alone has to decide.
 * Both calls need the same connection, since a temporary table belongs to its session.
 */
#include "dry_run.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <cstdint>
#include <string>

#include "cmdsql/mysql_support.h"
#include "session.h"

namespace cmdsql::tool {
namespace {

constexpr const char* kMarkerTable = "cmdsql_dry_run_marker";

bool runStatement(const Connection& connection, const std::string& sql) {
  return cmdsql_mysql_execute_statement(connection.handle(), sql.data(), sql.size()) != 0;
}

std::string lastError(const Connection& connection) {
  return cmdsql_mysql_last_error(connection.handle());
}

std::string range(int64_t last) {
  return last == 1 ? std::string("statement 1") : "statements 1 to " + std::to_string(last);
}

// Statements are counted over every statement sent, the library's own reads included (the
// trace's "sql" lines, in order).
std::string endedText(int64_t endedAt, unsigned error, bool committed, bool known) {
  const std::string n = std::to_string(endedAt);
  const std::string stopped = "; the dry run stopped there and sent no later statement";
  const std::string what = error == 0 ? "statement " + n + " ended the transaction"
                                      : "the transaction was gone after statement " + n +
                                            ", which failed with error " + std::to_string(error);
  // The marker outweighs the error number: its row is gone, so nothing was committed.
  if (known && !committed) {
    return "dry run: " + what + ": the server rolled it back, nothing was committed" + stopped;
  }
  if (error == 0) {
    return "dry run: " + what + " (it commits implicitly): " + range(endedAt) + " were committed" +
           stopped;
  }
  // InnoDB rolls back the whole transaction on a deadlock, and on a lock wait timeout if so
  // configured. As the transaction is gone here, either error means a rollback.
  if (!known && (error == ER_LOCK_DEADLOCK || error == ER_LOCK_WAIT_TIMEOUT)) {
    return "dry run: " + what + ": the server rolled it back, nothing was committed" + stopped;
  }
  // The failed statement itself is left out: ended at 4 gives "statements 1 to 3", ended at 1
  // gives "nothing before it".
  const std::string before =
      endedAt > 1 ? range(endedAt - 1) + (known ? " were" : " may have been") + " committed"
                  : std::string("nothing before it was committed");
  return "dry run: " + what + (known ? " (it commits implicitly): " : ": ") + before + stopped;
}

}  // namespace

bool DryRun::begin() {
  // The marker table needs a default database and the right to create temporary tables; without
  // them the dry run goes on unmarked.
  marked_ = runStatement(connection_, std::string("CREATE TEMPORARY TABLE IF NOT EXISTS ") +
                                          kMarkerTable + " (n INT PRIMARY KEY) ENGINE=InnoDB");
  // With autocommit off, a statement sent after the transaction ended opens a new one instead of
  // being committed at once.
  if (!runStatement(connection_, "SET autocommit=0") ||
      !runStatement(connection_, "START TRANSACTION")) {
    complain("dry run: cannot start a transaction: " + lastError(connection_));
    return false;
  }
  if (marked_) {
    // The row must be inserted inside the transaction to share its fate.
    marked_ = runStatement(connection_, std::string("INSERT INTO ") + kMarkerTable + " VALUES (1)");
  }
  cmdsql_mysql_guard_transaction(connection_.handle(), 1);
  return true;
}

DryRun::Marker DryRun::readMarker() {
  if (!marked_) return Marker::Unknown;
  const std::string sql = std::string("SELECT COUNT(*) FROM ") + kMarkerTable;
  const int32_t recordSet = cmdsql_mysql_query(connection_.handle(), sql.c_str());
  const char* value = nullptr;
  size_t length = 0;
  Marker marker = Marker::Unknown;
  if (cmdsql_mysql_read_field(recordSet, 0, nullptr, CMDSQL_MYSQL_TEXT, &value, &length) == 1) {
    marker = std::string(value, length) == "0" ? Marker::RolledBack : Marker::Committed;
  }
  cmdsql_mysql_free(recordSet);
  // A committed row left behind would make the next run's INSERT fail on the primary key, leaving
  // that run unmarked.
  runStatement(connection_, std::string("DROP TEMPORARY TABLE IF EXISTS ") + kMarkerTable);
  return marker;
}

bool DryRun::end() {
  int64_t statements = 0;
  int64_t endedAt = 0;
  unsigned error = 0;
  cmdsql_mysql_guard_state(connection_.handle(), &statements, &endedAt, &error);
  cmdsql_mysql_guard_transaction(connection_.handle(), 0);
  const bool rolledBack = runStatement(connection_, "ROLLBACK");
  // The warning count belongs to the latest statement, so it is read before readMarker sends more;
  // the rollback's error text is fetched early for the same reason.
  const bool nonTransactional = rolledBack && mysql_warning_count(connection_.mysql()) > 0;
  const std::string rollbackError = rolledBack ? "" : lastError(connection_);
  const Marker marker = readMarker();
  const bool known = marker != Marker::Unknown;
  const bool committed = marker == Marker::Committed;
  if (endedAt != 0) {
    complain(endedText(endedAt, error, committed, known));
    return false;
  }
  // The guard saw no end, yet the marker row survived.
  if (committed) {
    complain(
        "dry run: a statement committed the transaction and began another at once (START "
        "TRANSACTION or BEGIN, say): what ran before it was committed");
    return false;
  }
  if (!rolledBack) {
    complain("dry run: the rollback failed: " + rollbackError);
    return false;
  }
  // Such changes are reported, but the result is still true.
  if (nonTransactional) {
    complain("dry run: some changes could not be rolled back (tables without transactions)");
  } else {
    complain("dry run: rolled back, nothing changed");
  }
  return true;
}

}  // namespace cmdsql::tool
