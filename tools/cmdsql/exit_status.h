// The exit statuses of cmdsql, which scripts rely on.
#ifndef CMDSQL_TOOLS_CMDSQL_EXIT_STATUS_H_
#define CMDSQL_TOOLS_CMDSQL_EXIT_STATUS_H_

#include <algorithm>

namespace cmdsql::tool {

enum class ExitStatus : int {
  Success = 0,
  False = 1,         // a command yielded false (or the empty text, with --fail-empty)
  Usage = 2,         // a usage error: unknown option or verb, missing argument, bad script line
  CannotConnect = 3  // the server is unreachable or refused the login
};

// Of several outcomes, the one a script should see: the highest.
inline ExitStatus worse(ExitStatus a, ExitStatus b) {
  return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_EXIT_STATUS_H_
