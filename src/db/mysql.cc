// The MySQL seam shared by every platform: each operation calls through the table in force, and
// the trace's SQL lines and the reasons of refused statements are made here, from the outcome
// the platform reports, so that every platform traces and explains a statement alike.
#include "db/mysql.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "boundary/trace.h"
#include "db/operations.h"
#include "dictionary/settings.h"
#include "text/text.h"

namespace cmdsql::db {
namespace {

Operations& operationsInForce() {
  static Operations operations = defaultOperations();
  return operations;
}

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

// What the platform said of a statement that failed, with a word for a failure that came with
// none (an operation of a test's own table, say).
std::string_view failureMessage(ConnectionHandle connection, const StatementOutcome& outcome) {
  if (!outcome.message.empty()) return outcome.message;
  return connection == 0 ? "no connection (the connection handle is 0)"
                         : "the statement was not run";
}

// "error 1054 (42S22): Unknown column 'x' in 'field list'" for a statement the server refused;
// the platform's own words for one that never reached it.
void giveStatementReason(ConnectionHandle connection, const StatementOutcome& outcome) {
  if (outcome.errorNumber == 0) {
    trace::reason(failureMessage(connection, outcome));
    return;
  }
  trace::reason(concatTexts("error ", numberToText(static_cast<int64_t>(outcome.errorNumber)), " (",
                            outcome.sqlState.empty() ? "HY000" : outcome.sqlState,
                            "): ", outcome.message));
}

// True while the seam reads the server's warnings, whose own statements have none to read.
bool& readingServerWarnings() {
  static bool reading = false;
  return reading;
}

struct ReadingServerWarnings {
  ReadingServerWarnings() { readingServerWarnings() = true; }
  ~ReadingServerWarnings() { readingServerWarnings() = false; }
};

// The server's warnings of the statement that just ran (for one with a result set: whose result
// was just stored), kept as warnings of the call, "Warning (Code 1292): Truncated incorrect
// INTEGER value: '12abc'", after those of the statements before it.  Asked for only when the
// setting wants them and the server counted some.  A record set of the seam stands on its first
// row and never moves, so each warning is read by a statement of its own (SHOW WARNINGS LIMIT
// i,1, traced like any other), which leaves the server's list as it was.  Their failures are no
// reason of the call: the warnings then stop where they could not be read.
void keepServerWarnings(ConnectionHandle connection) {
  if (readingServerWarnings()) return;
  const unsigned count = warningCount(connection);
  if (count == 0) return;
  const ReadingServerWarnings reading;
  std::vector<std::string> warnings;
  {
    const trace::QuietReasons quiet;
    const unsigned wanted = std::min<unsigned>(count, trace::kMaxWarnings);
    for (unsigned i = 0; i < wanted; ++i) {
      const std::string sql =
          concatTexts("SHOW WARNINGS LIMIT ", numberToText(static_cast<int64_t>(i)), ",1");
      if (!executeStatement(connection, sql)) break;
      const RecordSetHandle recordSet = storeResult(connection);
      if (recordSet == 0) break;
      std::string level, code, message;
      const bool read = readFieldText(recordSet, 0, level) && readFieldText(recordSet, 1, code) &&
                        readFieldText(recordSet, 2, message);
      freeResult(recordSet);
      if (!read) break;
      warnings.push_back(concatTexts(level, " (Code ", code, "): ", message));
    }
  }
  for (const std::string& warning : warnings) trace::warning(warning);
}

}  // namespace

const Operations& currentOperations() {
  return operationsInForce();
}

void setOperations(const Operations& operations) {
  operationsInForce() = operations;
}

bool executeStatement(ConnectionHandle connection, std::string_view sql) {
  if (!trace::enabled()) {
    if (operationsInForce().executeStatement(connection, sql)) {
      if (dictionary::serverWarningsWanted() && !lastStatementOutcome(connection).hasResultSet) {
        keepServerWarnings(connection);
      }
      return true;
    }
    giveStatementReason(connection, lastStatementOutcome(connection));
    return false;
  }
  tracePendingSqlLine(-1);
  trace::Stopwatch stopwatch;
  const bool ran = operationsInForce().executeStatement(connection, sql);
  const StatementOutcome outcome = lastStatementOutcome(connection);
  if (!ran) {
    trace::sql(sql, stopwatch.elapsed(),
               trace::SqlOutcome::error(outcome.errorNumber, failureMessage(connection, outcome)));
    giveStatementReason(connection, outcome);
  } else if (outcome.hasResultSet) {
    pendingSqlLine() = PendingSqlLine{connection, std::string(sql), stopwatch};
  } else {
    trace::sql(sql, stopwatch.elapsed(), trace::SqlOutcome::affected(outcome.count));
    if (dictionary::serverWarningsWanted()) keepServerWarnings(connection);
  }
  return ran;
}

RecordSetHandle storeResult(ConnectionHandle connection) {
  const RecordSetHandle recordSet = operationsInForce().storeResult(connection);
  const bool traced =
      trace::enabled() && pendingSqlLine() && pendingSqlLine()->connection == connection;
  if (recordSet != 0 && !traced) {
    if (dictionary::serverWarningsWanted()) keepServerWarnings(connection);
    return recordSet;
  }
  const StatementOutcome outcome = lastStatementOutcome(connection);
  // Reading the rows can fail too: the statement was cancelled, the connection lost.
  if (recordSet == 0 && outcome.errorNumber != 0) giveStatementReason(connection, outcome);
  // A failure the platform gave no words for still says what failed.
  if (recordSet == 0) trace::reason("the result of a query could not be read");
  if (traced) tracePendingSqlLine(outcome.count);
  if (recordSet != 0 && dictionary::serverWarningsWanted()) keepServerWarnings(connection);
  return recordSet;
}

bool readFieldText(RecordSetHandle recordSet, int index, std::string& out) {
  return operationsInForce().readFieldTextAt(recordSet, index, out);
}

bool readFieldText(RecordSetHandle recordSet, std::string_view name, std::string& out) {
  return operationsInForce().readFieldTextNamed(recordSet, name, out);
}

bool readFieldBytes(RecordSetHandle recordSet, int index, std::string& out) {
  out.clear();
  return operationsInForce().readFieldBytes(recordSet, index, out);
}

bool appendFieldBytes(RecordSetHandle recordSet, int index, std::string& out) {
  return operationsInForce().readFieldBytes(recordSet, index, out);
}

void freeResult(RecordSetHandle recordSet) {
  operationsInForce().freeResult(recordSet);
}

bool columnIsBlob(RecordSetHandle recordSet, int index) {
  return operationsInForce().columnIsBlob(recordSet, index);
}

void beginStatement(ConnectionHandle connection) {
  operationsInForce().beginStatement(connection);
}

void endBatch(ConnectionHandle connection) {
  operationsInForce().endBatch(connection);
}

std::optional<std::string> escapeText(ConnectionHandle connection, std::string_view text) {
  std::string escaped = operationsInForce().escapeText(connection, text);
  // Escaping never makes a text shorter: nothing in place of a text that was not empty is the
  // operation's failure.
  if (escaped.empty() && !text.empty()) {
    trace::reason("a value could not be escaped for its statement (the connection may be lost)");
    return std::nullopt;
  }
  return escaped;
}

}  // namespace cmdsql::db
