// The operations on Linux: calls of the host's MySQL support component, libcmdsql_mysql.so.
#include <string>

#include "cmdsql/mysql_support.h"
#include "db/operations.h"

namespace cmdsql::db {
namespace {

bool execute(ConnectionHandle connection, std::string_view sql) {
  return cmdsql_mysql_execute_statement(connection, sql.data(), sql.size()) == 1;
}

RecordSetHandle store(ConnectionHandle connection) {
  return cmdsql_mysql_store_result(connection);
}

bool read(RecordSetHandle recordSet, int index, const char* name, int output, std::string& out) {
  const char* value = nullptr;
  size_t length = 0;
  bool ok = cmdsql_mysql_read_field(recordSet, index, name, output, &value, &length) == 1;
  if (ok) {
    out.assign(value, length);
  } else {
    out.clear();
  }
  return ok;
}

bool readTextAt(RecordSetHandle recordSet, int index, std::string& out) {
  return read(recordSet, index, nullptr, CMDSQL_MYSQL_TEXT, out);
}

bool readTextNamed(RecordSetHandle recordSet, std::string_view name, std::string& out) {
  std::string zeroTerminated(name);
  return read(recordSet, -1, zeroTerminated.c_str(), CMDSQL_MYSQL_TEXT, out);
}

bool readBytes(RecordSetHandle recordSet, int index, std::string& out) {
  const char* value = nullptr;
  size_t length = 0;
  if (cmdsql_mysql_read_field(recordSet, index, nullptr, CMDSQL_MYSQL_BYTES, &value, &length) !=
      1) {
    return false;
  }
  out.append(value, length);
  return true;
}

void release(RecordSetHandle recordSet) {
  cmdsql_mysql_free_result(recordSet);
}

bool blobColumn(RecordSetHandle recordSet, int index) {
  return cmdsql_mysql_column_is_blob(recordSet, index) == 1;
}

void begin(ConnectionHandle connection) {
  cmdsql_mysql_begin_statement(connection);
}

void end(ConnectionHandle connection) {
  cmdsql_mysql_end_batch(connection);
}

std::string escape(ConnectionHandle connection, std::string_view text) {
  std::string out(2 * text.size() + 1, '\0');
  size_t written =
      cmdsql_mysql_escape_text(connection, text.data(), text.size(), out.data(), out.size());
  if (written == static_cast<size_t>(-1)) return std::string();
  out.resize(written);
  return out;
}

}  // namespace

// The support component issues every record set a handle of its own and keeps each set's current
// row itself: nothing to forget here.
void forgetRecordSetPositions() {}

// The support component keeps the outcome of each connection's last statement itself.
StatementOutcome lastStatementOutcome(ConnectionHandle connection) {
  StatementOutcome outcome;
  int hasResultSet = 0;
  cmdsql_mysql_statement_outcome(connection, &outcome.errorNumber, &hasResultSet, &outcome.count);
  outcome.hasResultSet = hasResultSet != 0;
  // For handle 0 the component gives the error of the last failed connect, no statement's.
  if (connection != 0) outcome.message = cmdsql_mysql_last_error(connection);
  if (outcome.errorNumber != 0) outcome.sqlState = cmdsql_mysql_sqlstate(connection);
  return outcome;
}

unsigned warningCount(ConnectionHandle connection) {
  return cmdsql_mysql_warning_count(connection);
}

const Operations& defaultOperations() {
  static const Operations operations = {execute, store, readTextAt, readTextNamed, readBytes,
                                        release, begin, end,        escape,        blobColumn};
  return operations;
}

}  // namespace cmdsql::db
