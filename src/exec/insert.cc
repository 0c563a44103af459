// Insert execution: one INSERT per table of the insert buffer, which it empties whatever the
// outcome.  The INSERTs, their escaping and the batch calls go to the connection given; the
// column type lookups use the connection stored by the last command export, normally the write
// commands that filled the buffer.  Every INSERT is preceded by beginStatement, which drops
// results still pending on the connection; endBatch runs once at the end only when no statement
// failed.  Neither commits nor rolls back: transactions stay with the host.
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

// "INSERT into T set `a`=5,`b`='x'".  Fields whose column is in neither type class are left out;
// with none written the statement ends in " set" and the server refuses it.  Column types come
// from the stored connection, the literals are escaped for the connection the INSERT runs on.
std::string insertStatement(const TableEntry& entry, ConnectionHandle connection) {
  const std::string table = insertTableName(entry.tableName);
  std::string statement = concatTexts("INSERT into ", table, " set ");
  for (const FieldAssignment& field : entry.fields) {
    const ColumnTypeClass typeClass =
        classifyColumnType(lookupColumnType(table, replaceText(field.fieldName, "`")));
    if (typeClass == ColumnTypeClass::Other) continue;
    statement += concatTexts("`", field.fieldName,
                             "`=", valueLiteral(typeClass, field.value, connection), ",");
  }
  return leftText(statement, textLength(statement) - 1);
}

}  // namespace

bool executeInsertBuffer(ConnectionHandle connection) {
  LibraryState& state = libraryState();
  std::string statusDigits;
  for (const TableEntry& entry : state.insertBuffer) {
    const std::string statement = insertStatement(entry, connection);
    db::beginStatement(connection);
    statusDigits += db::executeStatement(connection, statement) ? "1" : "0";
  }
  state.insertStatements.clear();
  state.insertBuffer.clear();
  if (findText(statusDigits, "0") != -1) return false;
  db::endBatch(connection);
  return true;
}

}  // namespace cmdsql
