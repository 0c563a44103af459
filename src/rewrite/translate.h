// Translates Chinese SQL-function names through the command dictionary.
#ifndef CMDSQL_REWRITE_TRANSLATE_H_
#define CMDSQL_REWRITE_TRANSLATE_H_

#include <string>
#include <string_view>

namespace cmdsql {

// A prefixed name runs from a category prefix (one of categoryPrefixes, found byte-exact on
// character boundaries) up to, not including, the "(" after it; the dictionary key is that name
// followed by "()", and its translation is the key's 英文名称 cut before the first "(" (the whole
// value when it has none).
//
// Every prefixed name of the statement is looked up, prefixes in their order and names in the
// order they appear, and every occurrence of each name is replaced, byte-exact, by plain text
// replacement: inside longer names and quoted strings too.  The replacement is one
// pass from left to right, and an SQL name put in place is never searched again.  Where names
// overlap, the one that begins first wins, and of names that begin at the same place the longest,
// so that a name that begins another one ("数学_平方" and "数学_平方根") does not break it.
//
// Choices for what the dictionary cannot translate:
// - a name the dictionary does not hold, or whose 英文名称 is empty, stays as written;
// - a span from a prefix to the next "(" that holds a character no function name can hold is no
//   name: an ASCII character other than a letter, a digit, "_" and "$" (a space, a comma, a quote,
//   an operator, a parenthesis, a brace...), or the beginning of a prefix (the same one or
//   another).  So a column "数学_分数" before "数学_绝对值(-5)" stays as written and the function
//   is still translated; the search goes on right after the prefix;
// - a prefix with no "(" after it is no name and stays as written.
// A dictionary that cannot be opened, or a lookup that fails, gives the empty text: the
// statement is dropped.
//
// Time and memory are linear in the length of the statement, however many distinct names it
// holds.
std::string translateFunctionNames(std::string_view statement);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_TRANSLATE_H_
