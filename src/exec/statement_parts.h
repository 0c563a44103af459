// The parts of an Insert or Update statement, after the rewriting stages.
#ifndef CMDSQL_EXEC_STATEMENT_PARTS_H_
#define CMDSQL_EXEC_STATEMENT_PARTS_H_

#include <string_view>

#include "text/text.h"

namespace cmdsql {

// Runs the statement through variable and field substitution, function-name translation and the
// embedded queries, removes every `marker` ("&I&" or "&U&"), "{" and "}" (inside quoted literals
// too), and splits the rest at "&".  A stage that gave up leaves the empty text: no parts.
TextList rewrittenStatementParts(std::string_view statement, std::string_view marker);

}  // namespace cmdsql

#endif  // CMDSQL_EXEC_STATEMENT_PARTS_H_
