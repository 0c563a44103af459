// Update commands: each statement "{&U&table.field&value&condition}" runs at once as
// "update table set `field`=value where condition", on the connection given, which is stored for
// the stages and the column type lookups too.  Every UPDATE is preceded by beginStatement, which
// drops results still pending on the connection; endBatch runs once at the end only when one or
// more statements failed, so the host's connection is left without pending results after a
// failure.  Neither commits nor rolls back: transactions stay with the host.
#include "command/classifier.h"
#include "db/mysql.h"
#include "exec/column_class.h"
#include "exec/executors.h"
#include "exec/statement_parts.h"
#include "rewrite/column_type.h"
#include "rewrite/expression.h"
#include "text/text.h"

namespace cmdsql {

bool runUpdateStatements(ConnectionHandle connection, std::string_view command,
                         std::string_view value) {
  if (removeSpaces(command).empty()) return false;
  if (connection == 0) return false;
  LibraryState& state = libraryState();
  state.connection = connection;
  classifyCommand(command, CommandKind::Update);
  if (state.updateStatements.empty()) return false;

  // A value of spaces only is blank: each statement's own expression decides then.
  const bool valueGiven = !trimSpaces(value).empty();
  std::string statusDigits;
  for (const std::string& statement : state.updateStatements) {
    const TextList parts = rewrittenStatementParts(statement, "&U&");
    if (parts.size() != 3) continue;
    const TextList names = splitText(parts[0], ".");
    if (names.size() != 2) continue;
    // Only a statement of the right shape is evaluated.
    const std::string fieldValue = valueGiven ? std::string(value) : evaluateExpression(parts[1]);
    const ColumnTypeClass typeClass =
        classifyColumnType(lookupColumnType(names[0], replaceText(names[1], "`")));
    if (typeClass == ColumnTypeClass::Other) continue;
    const std::string update =
        concatTexts("update ", names[0], " set `", names[1],
                    "`=", valueLiteral(typeClass, fieldValue, connection), " where ", parts[2]);
    db::beginStatement(connection);
    statusDigits += db::executeStatement(connection, update) ? "1" : "0";
  }
  if (findText(statusDigits, "0") == -1) return true;
  db::endBatch(connection);
  return false;
}

}  // namespace cmdsql
