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

// A piece of the expression, and the one value put in place that it consists of, when it does
// (with nothing but spaces around it: `padded`).
struct Piece {
  std::string_view text;
  bool isValue = false;
  bool padded = false;
  std::string_view value;
};

bool onlySpaces(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The pieces between the "#" that stand outside values, each with the value it consists of.
class PieceSplitter {
 public:
  PieceSplitter(std::string_view expression, const PlacedValues& values)
      : expression_(expression), values_(values) {}

  std::vector<Piece> split() {
    std::vector<Piece> pieces;
    if (expression_.empty()) return pieces;
    int begin = 1;
    for (;;) {
      const int separator = nextSeparator(begin);
      const int end = separator == -1 ? textLength(expression_) + 1 : separator;
      pieces.push_back(piece(begin, end));
      if (separator == -1) return pieces;
      begin = separator + 1;
    }
  }

 private:
  static int lastPosition(const PlacedValue& v) { return v.position + v.length - 1; }

  // The position of the first "#" at or after `from` that is not part of a value, or -1.
  int nextSeparator(int from) {
    for (;;) {
      const int hash = findText(expression_, "#", from);
      if (hash == -1) return -1;
      while (next_ < values_.size() && lastPosition(values_[next_]) < hash) ++next_;
      if (next_ == values_.size() || values_[next_].position > hash) return hash;
      from = lastPosition(values_[next_]) + 1;
    }
  }

  // The piece of the bytes from position `begin` up to, not including, position `end`.  Values
  // lie wholly inside one piece, since no "#" inside a value separates.
  Piece piece(int begin, int end) {
    Piece p;
    p.text = expression_.substr(static_cast<std::size_t>(begin - 1),
                                static_cast<std::size_t>(end - begin));
    while (inside_ < values_.size() && values_[inside_].position < begin) ++inside_;
    std::size_t count = 0;
    const PlacedValue* only = nullptr;
    for (std::size_t i = inside_; i < values_.size() && values_[i].position < end; ++i) {
      only = &values_[i];
      ++count;
    }
    if (count != 1) return p;
    const auto before = static_cast<std::size_t>(only->position - begin);
    const auto length = static_cast<std::size_t>(only->length);
    if (!onlySpaces(p.text.substr(0, before)) || !onlySpaces(p.text.substr(before + length))) {
      return p;
    }
    p.isValue = true;
    p.padded = p.text.size() != length;
    p.value = p.text.substr(before, length);
    return p;
  }

  std::string_view expression_;
  const PlacedValues& values_;
  std::size_t next_ = 0;    // for separators: the first value not yet passed
  std::size_t inside_ = 0;  // for pieces: the first value that may lie in the next piece
};

// The contribution of a piece that consists of one value: the value as it stands, except that a
// lone piece with spaces around its value and neither double quote nor operator is, as any such
// lone piece, itself.
bool takeValueAsItStands(const Piece& piece, std::size_t pieceCount) {
  if (!piece.isValue) return false;
  if (!piece.padded || pieceCount != 1) return true;
  return findText(piece.text, "\"") != -1 || holdsOperator(piece.text);
}

// The value, or none when a query of the expression failed.
std::optional<std::string> evaluate(std::string_view expression, const PlacedValues& values) {
  LibraryState& state = libraryState();
  const std::vector<Piece> pieces = PieceSplitter(expression, values).split();
  state.expressionPieces.clear();
  for (const Piece& piece : pieces) state.expressionPieces.emplace_back(piece.text);
  std::string result;
  for (const Piece& piece : pieces) {
    if (takeValueAsItStands(piece, pieces.size())) {
      result += piece.value;
      continue;
    }
    int firstQuote = findText(piece.text, "\"");
    if (firstQuote != -1) {
      result += literalValue(piece.text, firstQuote);
    } else if (pieces.size() == 1 && !holdsOperator(piece.text)) {
      return trace::stageResult("expression", std::string(piece.text));
    } else {
      std::optional<std::string> value = queriedValue(piece.text);
      if (!value) {
        trace::stage("expression", "", "a query of the expression failed");
        return std::nullopt;
      }
      result += *value;
    }
  }
  return trace::stageResult("expression", std::move(result));
}

}  // namespace

std::string evaluateExpression(std::string_view expression) {
  return evaluate(expression, PlacedValues()).value_or(std::string());
}

std::string evaluateExpression(std::string_view expression, const PlacedValues& values) {
  return evaluate(expression, values).value_or(std::string());
}

std::optional<std::string> expressionValue(std::string_view expression,
                                           const PlacedValues& values) {
  return evaluate(expression, values);
}

}  // namespace cmdsql
