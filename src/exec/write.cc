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

// The name with the ASCII letters that stand as characters of their own in lower case: two names
// are equal ignoring case exactly when these are.
std::string folded(std::string_view name) {
  std::string text(name);
  for (std::size_t i = 0; i < text.size();) {
    const int length = characterLength(text, i);
    if (length == 1 && text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] + 32);
    i += static_cast<std::size_t>(length);
  }
  return text;
}

std::string fieldKey(std::size_t entry, std::string_view fieldName) {
  return concatTexts(numberToText(static_cast<int64_t>(entry)), ":", folded(fieldName));
}

// The index of the buffer, built anew when it does not cover the buffer (the buffer was executed
// or set otherwise).  The first entry of a table name and the first field of a name count.
InsertBufferIndex& bufferIndex() {
  LibraryState& state = libraryState();
  InsertBufferIndex& index = state.insertBufferIndex;
  if (index.entries == state.insertBuffer.size() && (index.entries != 0 || index.tables.empty())) {
    return index;
  }
  index = InsertBufferIndex();
  for (std::size_t t = 0; t < state.insertBuffer.size(); ++t) {
    const TableEntry& entry = state.insertBuffer[t];
    index.tables.emplace(folded(entry.tableName), t);
    for (std::size_t f = 0; f < entry.fields.size(); ++f) {
      index.fields.emplace(fieldKey(t, entry.fields[f].fieldName), f + 1);
    }
  }
  index.entries = state.insertBuffer.size();
  return index;
}

// Records one assignment unless the buffer already holds the field for that table: an
// assignment is never replaced, and table and field names stay unique ignoring case.
void addAssignment(const std::string& tableName, const std::string& fieldName, std::string value) {
  InsertBuffer& buffer = libraryState().insertBuffer;
  InsertBufferIndex& index = bufferIndex();
  const auto [table, newTable] = index.tables.emplace(folded(tableName), buffer.size());
  if (newTable) {
    buffer.push_back(TableEntry{tableName, {}});
    index.entries = buffer.size();
  }
  std::vector<FieldAssignment>& fields = buffer[table->second].fields;
  if (index.fields.emplace(fieldKey(table->second, fieldName), fields.size() + 1).second) {
    fields.push_back(FieldAssignment{fieldName, std::move(value)});
  }
}

}  // namespace

std::string findInsertTarget(std::string_view tableName, std::string_view fieldName) {
  const InsertBufferIndex& index = bufferIndex();
  const auto table = index.tables.find(folded(tableName));
  if (table == index.tables.end()) return "0,0";
  const auto field = index.fields.find(fieldKey(table->second, fieldName));
  const std::size_t fieldPlace = field == index.fields.end() ? 0 : field->second;
  return concatTexts(numberToText(static_cast<int64_t>(table->second + 1)), ",",
                     numberToText(static_cast<int64_t>(fieldPlace)));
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
