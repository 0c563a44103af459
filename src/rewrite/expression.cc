#include "rewrite/expression.h"

#include <array>
#include <optional>
#include <span>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "db/mysql.h"
#include "text/small_list.h"

namespace cmdsql {
namespace {

// The first column of the first row of "select " + piece, empty when it gives no row; none when
// the query fails (refused, or its result cannot be had).  Values from the database inside quoted
// literals of the piece are escaped for them.
std::optional<std::string> queriedValue(std::string_view piece, const PlacedValues& values) {
  ConnectionHandle connection = libraryState().connection;
  const std::optional<std::string> sql = sqlWithValues(piece, values, connection);
  if (!sql || !db::executeStatement(connection, concatTexts("select ", *sql))) return std::nullopt;
  RecordSetHandle result = db::storeResult(connection);
  if (result == 0) return std::nullopt;
  std::string value;
  db::readFieldText(result, 0, value);
  db::freeResult(result);
  return value;
}

// A piece of the expression with the values in it (placed within the piece), and the one value it
// consists of, when it does (with nothing but spaces around it: `padded`).
struct Piece {
  std::string_view text;
  std::span<const PlacedValue> values;  // placed in the whole expression
  int offset = 0;                       // bytes of the expression before the piece
  bool isValue = false;
  bool padded = false;
  std::string_view value;
};

// What the piece's own text holds, outside its values: a double quote or an operator inside a
// value is data.  Second bytes of Chinese characters are 0x40 and above, so a byte below is
// always a character of its own.
struct OwnText {
  std::size_t firstQuote = std::string_view::npos;
  std::size_t lastQuote = std::string_view::npos;
  bool holdsOperator = false;
};

// The bytes that ownTextOf looks for.
constexpr auto kSyntaxBytes = [] {
  std::array<bool, 256> bytes{};
  for (unsigned char c : {'"', '+', '-', '*', '/'}) bytes[c] = true;
  return bytes;
}();

OwnText ownTextOf(const Piece& piece) {
  OwnText own;
  std::size_t from = 0;
  auto look = [&](std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const char c = piece.text[i];
      if (!kSyntaxBytes[static_cast<unsigned char>(c)]) continue;
      if (c == '"') {
        if (own.firstQuote == std::string_view::npos) own.firstQuote = i;
        own.lastQuote = i;
      } else {
        own.holdsOperator = true;
      }
    }
  };
  for (const PlacedValue& v : piece.values) {
    look(static_cast<std::size_t>(v.position - 1 - piece.offset));
    from = static_cast<std::size_t>(v.position - 1 - piece.offset + v.length);
  }
  look(piece.text.size());
  return own;
}

// The text between the first and the last double quote of the piece's own text; a lone double
// quote opens a literal that runs to the end of the piece.
std::string_view literalValue(const Piece& piece, const OwnText& own) {
  if (own.firstQuote == own.lastQuote) return piece.text.substr(own.firstQuote + 1);
  return piece.text.substr(own.firstQuote + 1, own.lastQuote - own.firstQuote - 1);
}

bool onlySpaces(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The pieces between the "#" that stand outside values, each with the value it consists of.
class PieceSplitter {
 public:
  PieceSplitter(std::string_view expression, const PlacedValues& values)
      : expression_(expression), values_(values) {}

  SmallList<Piece, 4> split() {
    SmallList<Piece, 4> pieces;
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
  // lie wholly inside one piece, since no "#" inside a value separates; an empty value right
  // before a "#" belongs to the piece that the "#" ends.
  Piece piece(int begin, int end) {
    Piece p;
    p.text = expression_.substr(static_cast<std::size_t>(begin - 1),
                                static_cast<std::size_t>(end - begin));
    p.offset = begin - 1;
    while (inside_ < values_.size() && values_[inside_].position < begin) ++inside_;
    const std::size_t first = inside_;
    while (inside_ < values_.size() && values_[inside_].position + values_[inside_].length <= end) {
      ++inside_;
    }
    p.values = std::span<const PlacedValue>(values_).subspan(first, inside_ - first);
    if (p.values.size() != 1) return p;
    const PlacedValue* only = &p.values.front();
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
bool takeValueAsItStands(const Piece& piece, const OwnText& own, std::size_t pieceCount) {
  if (!piece.isValue) return false;
  if (!piece.padded || pieceCount != 1) return true;
  return own.firstQuote != std::string_view::npos || own.holdsOperator;
}

// The value, or none when a query of the expression failed.
std::optional<std::string> evaluate(std::string_view expression, const PlacedValues& values) {
  LibraryState& state = libraryState();
  const SmallList<Piece, 4> pieces = PieceSplitter(expression, values).split();
  // The pieces are views into the expression: no copy of them is kept.
  state.expressionPieces.clear();
  std::string result;
  result.reserve(expression.size());
  for (const Piece& piece : pieces) {
    const OwnText own = ownTextOf(piece);
    if (takeValueAsItStands(piece, own, pieces.size())) {
      result += piece.value;
      continue;
    }
    if (own.firstQuote != std::string_view::npos) {
      result += literalValue(piece, own);
    } else if (pieces.size() == 1 && !own.holdsOperator) {
      return trace::stageResult("expression", std::string(piece.text));
    } else if (piece.text.empty()) {
      continue;  // nothing to evaluate: an empty piece adds nothing
    } else {
      PlacedValues own(piece.values.begin(), piece.values.end());
      for (PlacedValue& v : own) v.position -= piece.offset;
      std::optional<std::string> value = queriedValue(piece.text, own);
      if (!value) {
        trace::stage("expression", "", "a query of the expression failed");
        return std::nullopt;
      }
      result += *value;
    }
  }
  // The result is kept until the next read: without the room made for a longer one.
  if (result.capacity() > 2 * result.size() + 4096) result.shrink_to_fit();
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
