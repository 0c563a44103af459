// One Call statement taken apart.
//
// A Call statement names a library file, an entry and an argument text inside parentheses, as
// in "{&Z&call(tools.dll,GetName,1001?zh)}".  The call text is everything strictly between the
// first "(" and the last ")", so an argument may hold parentheses of its own; the bytes before
// the first "(" are not looked at.  No piece is trimmed: spaces after a "," or around the "?"
// belong to the names and arguments.  None of the pieces can contain a ",", nor an argument a
// "?".  Nothing in a Call statement is substituted or translated.
#ifndef CMDSQL_EXEC_CALL_RECORD_H_
#define CMDSQL_EXEC_CALL_RECORD_H_

#include <optional>
#include <string>
#include <string_view>

namespace cmdsql {

struct CallRecord {
  std::string libraryFile;
  std::string entryName;
  std::string argumentText;  // the two arguments joined by "?"
};

struct CallArguments {
  std::string first;
  std::string second;
};

// The record of `statement`: its call text split at ",".  None unless that gives exactly three
// pieces.  A statement without "(" or ")" is cut by the usual rules for positions of -1, which
// leave a text that the piece count then rejects or accepts.
std::optional<CallRecord> takeCallStatementApart(std::string_view statement);

// The two arguments of an argument text split at "?"; none unless that gives exactly two pieces.
std::optional<CallArguments> splitCallArguments(std::string_view argumentText);

}  // namespace cmdsql

#endif  // CMDSQL_EXEC_CALL_RECORD_H_
