// Update commands: each statement "{&U&table.field&value&condition}" runs at once as
// "update table set `field`=value where condition", on the connection given, which is stored for
// the stages and used for the column type lookups too.  Every UPDATE is preceded by
// beginStatement, which drops results still pending on the connection; endBatch runs once at the
// end only when one or more statements failed, so the host's connection is left without pending
// results after a failure.  Neither commits nor rolls back: transactions stay with the host.
//
// A statement of the wrong shape is skipped with a warning.  A statement counts as failed (a "0")
// when its UPDATE fails, and without being sent when the stages could not rewrite it (a stage
// gave up, a field of the current record cannot be read), when its column does not exist or
// takes no value of either class, and when the type lookup failed.
#include "boundary/trace.h"
#include "command/classifier.h"
#include "db/mysql.h"
#include "exec/column_class.h"
#include "exec/executors.h"
#include "exec/statement_parts.h"
#include "rewrite/column_type.h"
#include "rewrite/expression.h"
#include "text/text.h"

namespace cmdsql {

namespace {

enum class Outcome { Skipped, Failed, Succeeded };

Outcome runUpdateStatement(ConnectionHandle connection, std::string_view statement,
                           std::string_view value, bool valueGiven) {
  const std::optional<std::vector<EvaluatedText>> parts = rewrittenStatementParts(statement, "&U&");
  if (!parts) return Outcome::Failed;
  const TextList names = parts->size() == 3 ? splitText((*parts)[0].text, ".") : TextList();
  if (names.size() != 2) {
    trace::warning(
        concatTexts("a statement not of the form {&U&TABLE.FIELD&VALUE&CONDITION} is "
                    "skipped: ",
                    statement));
    return Outcome::Skipped;
  }
  // Only a statement of the right shape is evaluated.
  const std::optional<std::string> fieldValue =
      valueGiven ? std::string(value) : expressionValue((*parts)[1].text, (*parts)[1].values);
  if (!fieldValue) return Outcome::Failed;
  const std::optional<std::string> type =
      lookupColumnType(connection, names[0], replaceText(names[1], "`"));
  if (!type) return Outcome::Failed;
  const ColumnTypeClass typeClass = classifyColumnType(*type);
  if (typeClass == ColumnTypeClass::Other) {
    trace::reason(noValueReason(names[0], names[1], *type));
    return Outcome::Failed;
  }
  const std::optional<std::string> literal = valueLiteral(typeClass, *fieldValue, connection);
  if (!literal) return Outcome::Failed;
  // A value from the database inside a quoted literal of the condition stays in it.
  const std::optional<std::string> condition =
      sqlWithValues((*parts)[2].text, (*parts)[2].values, connection);
  if (!condition) return Outcome::Failed;
  const std::string update =
      concatTexts("update ", names[0], " set `", names[1], "`=", *literal, " where ", *condition);
  db::beginStatement(connection);
  return db::executeStatement(connection, update) ? Outcome::Succeeded : Outcome::Failed;
}

}  // namespace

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
    const Outcome outcome = runUpdateStatement(connection, statement, value, valueGiven);
    if (outcome != Outcome::Skipped) statusDigits += outcome == Outcome::Succeeded ? "1" : "0";
  }
  if (findText(statusDigits, "0") == -1) return true;
  db::endBatch(connection);
  return false;
}

}  // namespace cmdsql
