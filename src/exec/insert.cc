// Insert execution: one INSERT per table of the insert buffer, which it empties whatever the
// outcome.  Everything runs on the connection given: the column type lookups, the INSERTs, their
// escaping and the batch calls.  Every INSERT is preceded by beginStatement, which drops results
// still pending on the connection; endBatch runs once at the end only when no statement failed.
// Neither commits nor rolls back: transactions stay with the host.
//
// A table counts as failed (its digit is "0") when its INSERT fails, when a field was left out
// because its column does not exist or takes no value of either class (the INSERT still runs with
// the other fields; the reason says so), and when a type lookup failed: whether the column exists
// is unknown then, so the INSERT is not sent at all rather than written without the field.  A value
// that cannot be escaped keeps the INSERT from being sent as well.  A buffer that a write command
// left incomplete makes the answer false as well.
#include "boundary/trace.h"
#include "db/mysql.h"
#include "exec/column_class.h"
#include "exec/executors.h"
#include "rewrite/column_type.h"
#include "text/text.h"

namespace cmdsql {

namespace {

// The table name without what follows a "(" ("T(1)" is table T).
std::string insertTableName(std::string_view tableName) {
  const int open = findText(tableName, "(", 1, true);
  return open == -1 ? std::string(tableName) : leftText(tableName, open - 1);
}

struct InsertStatement {
  std::string sql;
  std::string leftOut;  // the fields left out, "a, b" (empty: none)
  std::string why;      // why the first of them was
};

// "INSERT into T set `a`=5,`b`='x'".  Fields whose column is in neither type class are left out;
// with none written the statement ends in " set" and the server refuses it.  None when a type
// lookup or the escaping of a value failed.
std::optional<InsertStatement> insertStatement(const TableEntry& entry,
                                               ConnectionHandle connection) {
  const std::string table = insertTableName(entry.tableName);
  InsertStatement statement{concatTexts("INSERT into ", table, " set "), "", ""};
  for (const FieldAssignment& field : entry.fields) {
    const std::optional<std::string> type =
        lookupColumnType(connection, table, replaceText(field.fieldName, "`"));
    if (!type) return std::nullopt;
    const ColumnTypeClass typeClass = classifyColumnType(*type);
    if (typeClass == ColumnTypeClass::Other) {
      if (statement.leftOut.empty()) statement.why = noValueReason(table, field.fieldName, *type);
      statement.leftOut += concatTexts(statement.leftOut.empty() ? "" : ", ", field.fieldName);
      continue;
    }
    const std::optional<std::string> literal = valueLiteral(typeClass, field.value, connection);
    if (!literal) return std::nullopt;
    statement.sql += concatTexts("`", field.fieldName, "`=", *literal, ",");
  }
  statement.sql = leftText(statement.sql, textLength(statement.sql) - 1);
  return statement;
}

}  // namespace

bool executeInsertBuffer(ConnectionHandle connection) {
  LibraryState& state = libraryState();
  // Taken out of the state before anything runs, so that the buffer is empty afterwards whatever
  // happens (the memory running out halfway included) and no row of it is written twice.
  const InsertBuffer buffer = std::move(state.insertBuffer);
  state.insertBuffer.clear();
  state.insertBufferIndex = InsertBufferIndex();
  state.insertStatements.clear();
  const bool incomplete = state.insertBufferIncomplete;
  state.insertBufferIncomplete = false;
  std::string statusDigits = incomplete ? "0" : "";
  if (incomplete) {
    trace::reason("a write command since the last execution could not collect all its statements");
  }
  for (const TableEntry& entry : buffer) {
    const std::optional<InsertStatement> statement = insertStatement(entry, connection);
    if (!statement) {
      statusDigits += "0";
      continue;
    }
    db::beginStatement(connection);
    const bool ran = db::executeStatement(connection, statement->sql);
    if (ran && !statement->leftOut.empty()) {
      // The row is written all the same: the reason says which one, and without what.
      trace::reason(concatTexts("the row of ", insertTableName(entry.tableName),
                                " was written without ", statement->leftOut, " (", statement->why,
                                ")"));
    }
    statusDigits += ran && statement->leftOut.empty() ? "1" : "0";
  }
  if (findText(statusDigits, "0") != -1) return false;
  db::endBatch(connection);
  return true;
}

}  // namespace cmdsql
