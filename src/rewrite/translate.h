// Translates Chinese SQL-function names through the command dictionary.
#ifndef CMDSQL_REWRITE_TRANSLATE_H_
#define CMDSQL_REWRITE_TRANSLATE_H_

#include <string>
#include <string_view>

#include "rewrite/placed_value.h"

namespace cmdsql {

// A name runs from a category prefix (one of categoryPrefixes, found byte-exact on character
// boundaries) over the characters a function name can hold: every two-byte character and every
// byte from 0x80 up, and of the ASCII characters the letters, the digits, "_" and "$".  It ends
// at the first other character, at the beginning of a prefix (the same one or another), at a
// value put in place, or at the end of the text.  A name that ends at a "(" is a function name:
// the dictionary key is that name followed by "()", and its translation is the key's 英文名称
// cut before the first "(" (the whole value when it has none).
//
// Every function name of the statement is looked up, and every name of the statement that equals
// one that was translated is replaced, with or without its "(" (inside quoted strings too), in
// one pass from left to right.  A key that is only the beginning of a name does not translate it:
// with the key "日期_月()", "日期_月份(1)" stays as written.  Values put in place are data: a
// name inside one is never translated.
//
// Choices for what the dictionary cannot translate: a name the dictionary does not hold, or whose
// 英文名称 is empty, stays as written; a prefix with no "(" after its name is no function name and
// stays as written, unless the same name is a function name elsewhere in the statement.  A column
// "数学_分数" before "数学_绝对值(-5)" therefore stays as written and the function is still
// translated.  A dictionary that cannot be opened gives the empty text: the statement is dropped.
//
// Time and memory are linear in the length of the statement, however many distinct names it
// holds; the dictionary's table is built once per state of its file.
PlacedText translateFunctionNames(PlacedText statement);

// The same for a text without values.
std::string translateFunctionNames(std::string_view statement);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_TRANSLATE_H_
