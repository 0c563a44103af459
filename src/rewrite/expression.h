// Evaluates a value expression of pieces joined by "#".
#ifndef CMDSQL_REWRITE_EXPRESSION_H_
#define CMDSQL_REWRITE_EXPRESSION_H_

#include <optional>
#include <string>
#include <string_view>

#include "rewrite/placed_value.h"

namespace cmdsql {

// The pieces (split at "#"; expressionPieces is emptied, no copy of them is kept) are joined in
// order, without separator.  A piece that holds a double quote is a literal: the text between its
// first and its last double quote.  Any other piece is sent as "select " + piece on the stored
// connection and gives the first column of the first row as text, except that an expression of
// one piece without "+", "-", "*" and "/" is its own value and sends nothing.
//
// Choices: a piece with a single double quote contributes the text after it, to the end of the
// piece (a literal whose closing quote was left out); an empty piece ("a"#, "a"##"b") contributes
// the empty text and sends nothing; a piece whose query gives no row contributes the empty text;
// a piece whose query fails (the server refused it, or its result could not be had) makes the
// whole expression the empty text, never a value with a gap.
std::string evaluateExpression(std::string_view expression);

// The same, for a text in which variables, fields and embedded queries put `values` in place.  A
// value is data, never part of the expression's syntax: a "#", a double quote or an operator
// inside it counts for nothing, and a piece that consists of one value is that value as it
// stands, the empty value included, with no query (a date, a telephone number or a name is not
// evaluated as arithmetic or as a column).  A value from the database inside a quoted literal of
// a piece that is sent is escaped for that literal.  Spaces around the value do not count, except
// that a lone piece without double quote and operator is itself, spaces included, as any lone
// piece of that kind.  A piece that combines a value with other text ("1+" and a value) is
// evaluated as any other piece.
std::string evaluateExpression(std::string_view expression, const PlacedValues& values);

// The value of the expression as evaluateExpression gives it for a text holding `values`, or none
// when a query of it failed: for the write side, which must not store the empty text in place of
// a value it could not have.
std::optional<std::string> expressionValue(std::string_view expression, const PlacedValues& values);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_EXPRESSION_H_
