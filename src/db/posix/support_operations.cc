// The operations on Linux: calls of the host's MySQL support component, libcmdsql_mysql.so.
#include <optional>
#include <string>

#include "boundary/trace.h"
#include "cmdsql/mysql_support.h"
#include "db/operations.h"
#include "text/text.h"

namespace cmdsql::db {
namespace {

// The trace's line of a statement with a result set waits until the result is stored, so that
// it can give the number of rows; a result never stored is reported by the next statement.
struct PendingSqlLine {
  ConnectionHandle connection = 0;
  std::string sql;
  trace::Stopwatch stopwatch;
};

std::optional<PendingSqlLine>& pendingSqlLine() {
  static std::optional<PendingSqlLine> line;
  return line;
}

void tracePendingSqlLine(int64_t rows) {
  std::optional<PendingSqlLine>& line = pendingSqlLine();
  if (!line) return;
  trace::sql(line->sql, line->stopwatch.elapsed(), trace::SqlOutcome::rows(rows));
  line.reset();
}

bool executeTraced(ConnectionHandle connection, std::string_view sql) {
  tracePendingSqlLine(-1);
  trace::Stopwatch stopwatch;
  const bool ran = cmdsql_mysql_execute_statement(connection, sql.data(), sql.size()) == 1;
  unsigned errorNumber = 0;
  int hasResultSet = 0;
  int64_t count = 0;
  cmdsql_mysql_statement_outcome(connection, &errorNumber, &hasResultSet, &count);
  if (!ran) {
    trace::sql(sql, stopwatch.elapsed(),
               trace::SqlOutcome::error(errorNumber, cmdsql_mysql_last_error(connection)));
  } else if (hasResultSet != 0) {
    pendingSqlLine() = PendingSqlLine{connection, std::string(sql), stopwatch};
  } else {
    trace::sql(sql, stopwatch.elapsed(), trace::SqlOutcome::affected(count));
  }
  return ran;
}

// "error 1054 (42S22): Unknown column 'x' in 'field list'", the reason of a refused statement.
void giveStatementReason(ConnectionHandle connection) {
  unsigned errorNumber = 0;
  int hasResultSet = 0;
  int64_t count = 0;
  cmdsql_mysql_statement_outcome(connection, &errorNumber, &hasResultSet, &count);
  trace::reason(concatTexts("error ", numberToText(static_cast<int64_t>(errorNumber)), " (",
                            cmdsql_mysql_sqlstate(connection),
                            "): ", cmdsql_mysql_last_error(connection)));
}

bool execute(ConnectionHandle connection, std::string_view sql) {
  const bool ran = trace::enabled()
                       ? executeTraced(connection, sql)
                       : cmdsql_mysql_execute_statement(connection, sql.data(), sql.size()) == 1;
  if (!ran) giveStatementReason(connection);
  return ran;
}

RecordSetHandle store(ConnectionHandle connection) {
  const RecordSetHandle recordSet = cmdsql_mysql_store_result(connection);
  if (recordSet == 0) {
    // Reading the rows can fail too: the statement was cancelled, the connection lost.
    unsigned errorNumber = 0;
    int hasResultSet = 0;
    int64_t count = 0;
    cmdsql_mysql_statement_outcome(connection, &errorNumber, &hasResultSet, &count);
    if (errorNumber != 0) giveStatementReason(connection);
  }
  if (trace::enabled() && pendingSqlLine() && pendingSqlLine()->connection == connection) {
    unsigned errorNumber = 0;
    int hasResultSet = 0;
    int64_t rows = -1;
    cmdsql_mysql_statement_outcome(connection, &errorNumber, &hasResultSet, &rows);
    tracePendingSqlLine(rows);
  }
  return recordSet;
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

const Operations& defaultOperations() {
  static const Operations operations = {execute, store, readTextAt, readTextNamed, readBytes,
                                        release, begin, end,        escape,        blobColumn};
  return operations;
}

}  // namespace cmdsql::db
