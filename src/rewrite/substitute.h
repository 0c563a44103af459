// Replaces variable references "取变量值(N)" and field references "取字段值(name)" in a statement.
#ifndef CMDSQL_REWRITE_SUBSTITUTE_H_
#define CMDSQL_REWRITE_SUBSTITUTE_H_

#include <string>
#include <string_view>

#include "rewrite/placed_value.h"

namespace cmdsql {

// One pass from left to right over the statement as the host wrote it; every search is
// byte-exact and every reference is replaced where it stands.  The values put in place are data:
// they are never searched for references, and the later stages never read them as part of the
// language (see placed_value.h).
//
// Variables: "取变量值(" + one digit N + ")" stands for value N (1 to 9) of the variable values.
// The byte after the "(" that follows the keyword is read as N; when N is above the count of
// values anywhere in the statement the whole result is the empty text (also when the reference
// is otherwise malformed, as "取变量值(12)" with no values set).
//
// Fields: "取字段值(" + name + ")" stands for the field of that name (byte for byte, spaces and
// backquotes included) of the current record set.  Each name is read once per call, however often
// and in however many letter cases it is written.  When a read fails, that reference and every
// later one stay as written, except those naming a field already read; variables are still
// replaced.
//
// A keyword that does not form a well-formed reference stays as written and the search goes on
// after it: "取变量值(0)", a non-digit or two digits after "(", a missing ")", a space before "(",
// "取字段值" not directly followed by "(".  Without a ")" after a field keyword no later field
// keyword is a reference either.
//
// `fieldUnread` tells whether a field read failed.  Write and update statements are refused for
// that; reads keep the reference, which is a warning of the call: substituteForReading.
PlacedText substituteReferences(std::string_view statement, bool& fieldUnread);
PlacedText substituteForReading(std::string_view statement);

// The text alone; the first form warns as substituteForReading does.
std::string substituteVariablesAndFields(std::string_view statement);
std::string substituteVariablesAndFields(std::string_view statement, bool& fieldUnread);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_SUBSTITUTE_H_
