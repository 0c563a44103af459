#include "rewrite/expression.h"

#include "boundary/library_state.h"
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

// The first column of the first row of "select " + piece; empty when the query fails or gives no
// row.
std::string queriedValue(std::string_view piece) {
  ConnectionHandle connection = libraryState().connection;
  std::string value;
  if (!db::executeStatement(connection, concatTexts("select ", piece))) return value;
  RecordSetHandle result = db::storeResult(connection);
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
      return piece;
    } else {
      result += queriedValue(piece);
    }
  }
  return result;
}

}  // namespace cmdsql
