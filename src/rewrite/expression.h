// Evaluates a value expression of pieces joined by "#".
#ifndef CMDSQL_REWRITE_EXPRESSION_H_
#define CMDSQL_REWRITE_EXPRESSION_H_

#include <string>
#include <string_view>

namespace cmdsql {

// The pieces (split at "#", kept in expressionPieces until the next evaluation) are joined in
// order, without separator.  A piece that holds a double quote is a literal: the text between its
// first and its last double quote.  Any other piece is sent as "select " + piece on the stored
// connection and gives the first column of the first row as text, except that an expression of
// one piece without "+", "-", "*" and "/" is its own value and sends nothing.
//
// Choices: a piece with a single double quote contributes the text after it, to the end of the
// piece (a literal whose closing quote was left out); a piece whose query gives no row
// contributes the empty text; a piece whose query fails (the server refused it, or its result
// could not be had) makes the whole expression the empty text, never a value with a gap.
std::string evaluateExpression(std::string_view expression);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_EXPRESSION_H_
