#include "rewrite/expression.h"

#include <optional>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "db/mysql.h"

namespace cmdsql {
namespace {

bool holdsOperator(std::string_view piece) {
  for (std::string_view op : {"+", "-", "*", "/"}) {
    if (findText(piece, op, 1, true) != -1) return true;
  }
  return false;
}

// The text between the first and the last double quote; a lone double quote opens a literal that
// runs to the end of the piece.
std::string literalValue(std::string_view piece, int firstQuote) {
  int lastQuote = findLastText(piece, "\"");
  if (lastQuote == firstQuote) return midText(piece, firstQuote + 1, textLength(piece));
  return midText(piece, firstQuote + 1, lastQuote - firstQuote - 1);
}

// The first column of the first row of "select " + piece, empty when it gives no row; none when
// the query fails (refused, or its result cannot be had).
std::optional<std::string> queriedValue(std::string_view piece) {
  ConnectionHandle connection = libraryState().connection;
  if (!db::executeStatement(connection, concatTexts("select ", piece))) return std::nullopt;
  RecordSetHandle result = db::storeResult(connection);
  if (result == 0) return std::nullopt;
  std::string value;
  db::readFieldText(result, 0, value);
  db::freeResult(result);
  return value;
}

}  // namespace

std::string evaluateExpression(std::string_view expression) {
  LibraryState& state = libraryState();
  state.expressionPieces = splitText(expression, "#");
  const TextList& pieces = state.expressionPieces;
  std::string result;
  for (const std::string& piece : pieces) {
    int firstQuote = findText(piece, "\"");
    if (firstQuote != -1) {
      result += literalValue(piece, firstQuote);
    } else if (pieces.size() == 1 && !holdsOperator(piece)) {
      return trace::stageResult("expression", piece);
    } else {
      std::optional<std::string> value = queriedValue(piece);
      if (!value) return trace::stageResult("expression", {}, "a query of the expression failed");
      result += *value;
    }
  }
  return trace::stageResult("expression", std::move(result));
}

}  // namespace cmdsql
