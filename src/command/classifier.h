// Splitting a command into the statements of one kind.
#ifndef CMDSQL_COMMAND_CLASSIFIER_H_
#define CMDSQL_COMMAND_CLASSIFIER_H_

#include <string_view>

namespace cmdsql {

// The four kinds of statement, with their numbers, kind letters and markers.
enum class CommandKind {
  Call = 1,    // letter Z, marker "&Z&"
  Read = 2,    // letter R, marker "&R&"
  Update = 3,  // letter U, marker "&U&"
  Insert = 4,  // letter I, marker "&I&"
};

// Empties rawCommand and the four statement lists of the library state, then either answers true
// for a raw command (it holds none of the four markers, written exactly; the caller has the
// command, so no copy of it is kept) or splits it at ";" and appends, in order, each piece whose
// kind letter (the byte after the first "&" at or after the first "{") equals the letter of `kind`
// regardless of case.  For the Call kind a piece that does not begin with "{" and end with the
// character "}" ends the classification there.  Never touches the insert buffer.  Each piece left
// out that names another kind is a warning of the call.
bool classifyCommand(std::string_view command, CommandKind kind);

}  // namespace cmdsql

#endif  // CMDSQL_COMMAND_CLASSIFIER_H_
