#include "rewrite/column_type.h"

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "db/mysql.h"

namespace cmdsql {

std::string lookupColumnType(std::string_view tableName, std::string_view fieldName) {
  ConnectionHandle connection = libraryState().connection;
  // The field name is a LIKE pattern ("%" and "_" match by pattern) inside a quoted literal: it is
  // escaped so that a quote in it cannot end the literal and change the statement.
  std::string sql = concatTexts("show columns from ", tableName, " like '",
                                db::escapeText(connection, fieldName), "'");
  const trace::QuietReasons quiet;  // a lookup that fails gives the empty type, handled by callers
  if (!db::executeStatement(connection, sql)) return std::string();
  RecordSetHandle result = db::storeResult(connection);
  if (result == 0) return std::string();
  std::string type;
  db::readFieldText(result, 1, type);  // no matching column: no row, and the type stays empty
  db::freeResult(result);
  int paren = findText(type, "(");
  std::string columnType = paren == -1 ? type : leftText(type, paren - 1);
  if (trace::enabled()) {
    trace::stage(concatTexts("column-type ", tableName, ".", fieldName), columnType);
  }
  return columnType;
}

}  // namespace cmdsql
