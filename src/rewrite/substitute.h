// Replaces variable references "取变量值(N)" and field references "取字段值(name)" in a statement.
#ifndef CMDSQL_REWRITE_SUBSTITUTE_H_
#define CMDSQL_REWRITE_SUBSTITUTE_H_

#include <string>
#include <string_view>

namespace cmdsql {

// Variables first, then fields; every search is byte-exact and every replacement replaces all
// occurrences of the reference.
//
// Variables: "取变量值(" + one digit N + ")" stands for value N (1 to 9) of the variable values.
// The byte after the "(" that follows the keyword is read as N; when N is above the count of
// values the whole result is the empty text (also when the reference is otherwise malformed, as
// "取变量值(12)" with no values set).
//
// Fields: "取字段值(" + name + ")" stands for the field of that name (byte for byte, spaces and
// backquotes included) of the current record set.  When a read fails the result is the text as
// it stands: earlier field references replaced, this one and all later ones as written.  Field
// values are never searched for variable references; variable values are searched for fields.
//
// Every input ends with a text.  A keyword that does not form a well-formed reference stays as
// written and the search goes on after it: "取变量值(0)", a non-digit or two digits after "(",
// a missing ")", a space before "(", "取字段值" not directly followed by "(".  A value may bring in
// references of its own, which are replaced in turn, but each variable number and each field name
// is replaced only once per call: a reference that comes back after its replacement (a value that
// holds its own reference, or two values that hold each other's) stays as written.  A field
// reference left as written because its read failed is a warning of the call.
std::string substituteVariablesAndFields(std::string_view statement);
// The same, and `fieldUnread` tells whether a field read failed (the text then stands as
// described above).  Write and update statements are refused for that; reads keep the reference.
std::string substituteVariablesAndFields(std::string_view statement, bool& fieldUnread);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_SUBSTITUTE_H_
