// Write commands: Insert statements "{&I&table.field&value}" collected per table in the insert
// buffer, which only insert execution runs and empties.  A statement that fails to be rewritten
// (a stage gave up, a field of the current record cannot be read, a query of its value failed)
// makes the command answer false and marks the buffer incomplete, so that its execution answers
// false too: the row it writes lacks what that statement asked for.
#include "boundary/trace.h"
#include "command/classifier.h"
#include "exec/executors.h"
#include "exec/insert_buffer.h"
#include "exec/statement_parts.h"
#include "rewrite/expression.h"
#include "text/text.h"

namespace cmdsql {

namespace {

// Records one assignment unless the buffer already holds the field for that table: an
// assignment is never replaced, and table and field names stay unique ignoring case.
void addAssignment(const std::string& tableName, const std::string& fieldName, std::string value) {
  const TextList places = splitText(findInsertTarget(tableName, fieldName), ",");
  const auto table = static_cast<int64_t>(textToNumber(places[0]));
  const auto field = static_cast<int64_t>(textToNumber(places[1]));
  InsertBuffer& buffer = libraryState().insertBuffer;
  if (table == 0) {
    buffer.push_back(TableEntry{tableName, {FieldAssignment{fieldName, std::move(value)}}});
  } else if (field == 0) {
    buffer[table - 1].fields.push_back(FieldAssignment{fieldName, std::move(value)});
  }
}

}  // namespace

std::string findInsertTarget(std::string_view tableName, std::string_view fieldName) {
  const InsertBuffer& buffer = libraryState().insertBuffer;
  for (std::size_t t = 0; t < buffer.size(); ++t) {
    if (compareTextNoCase(buffer[t].tableName, tableName) != 0) continue;
    const std::vector<FieldAssignment>& fields = buffer[t].fields;
    std::size_t f = 0;
    while (f < fields.size() && compareTextNoCase(fields[f].fieldName, fieldName) != 0) ++f;
    const int64_t fieldPlace = f < fields.size() ? static_cast<int64_t>(f + 1) : 0;
    return concatTexts(numberToText(static_cast<int64_t>(t + 1)), ",", numberToText(fieldPlace));
  }
  return "0,0";
}

bool collectInsertStatements(ConnectionHandle connection, std::string_view command,
                             std::string_view value) {
  if (removeSpaces(command).empty()) return false;
  if (connection == 0) return false;
  LibraryState& state = libraryState();
  state.connection = connection;
  classifyCommand(command, CommandKind::Insert);
  if (state.insertStatements.empty()) return false;

  // A statement the stages could not rewrite collects nothing and makes the answer false; a
  // statement of the wrong shape is skipped without a word.  The others are collected either way.
  bool allCollected = true;
  for (const std::string& statement : state.insertStatements) {
    const std::optional<std::vector<EvaluatedText>> parts =
        rewrittenStatementParts(statement, "&I&");
    if (!parts) {
      allCollected = false;
      continue;
    }
    const std::string_view wrongShape =
        "a statement not of the form {&I&TABLE.FIELD&VALUE} is skipped: ";
    if (parts->size() != 2) {
      trace::warning(concatTexts(wrongShape, statement));
      continue;
    }
    // The value is taken before the name is checked: a statement skipped below has still been
    // evaluated, as its expression may have effects of its own on the server.
    std::optional<std::string> fieldValue =
        value.empty() ? expressionValue((*parts)[1].text, (*parts)[1].values) : std::string(value);
    const TextList names = splitText((*parts)[0].text, ".");
    if (names.size() != 2) {
      trace::warning(concatTexts(wrongShape, statement));
      continue;
    }
    if (!fieldValue) {
      allCollected = false;
      continue;
    }
    addAssignment(names[0], names[1], std::move(*fieldValue));
  }
  if (!allCollected) state.insertBufferIncomplete = true;
  return allCollected;
}

}  // namespace cmdsql
