// The parts of an Insert or Update statement, after the rewriting stages.
#ifndef CMDSQL_EXEC_STATEMENT_PARTS_H_
#define CMDSQL_EXEC_STATEMENT_PARTS_H_

#include <optional>
#include <string_view>
#include <vector>

#include "rewrite/embedded_query.h"

namespace cmdsql {

// Runs the statement through variable and field substitution, function-name translation and the
// embedded queries, removes every `marker` ("&I&" or "&U&"), "{" and "}" (inside quoted literals
// too), and splits the rest at "&".  Each part comes with the values that embedded queries put
// in place in it, so that its value expression takes them as data.
//
// The values are data here too: the removals and the split work on the text around them, so a
// stored "&", "{" or "}" stays in the value and divides nothing.
//
// None when the statement cannot be written as the user wrote it, which the callers count as a
// failed statement: a stage gave up on it (a variable beyond the values set, a command dictionary
// that cannot be opened or a lookup in it that failed, an embedded query the server refused or
// one that met a BLOB column), or a field reference could not be read (no current record, no such
// field).  The stages stop at the first of these, so nothing more is sent for the statement.
std::optional<std::vector<EvaluatedText>> rewrittenStatementParts(std::string_view statement,
                                                                  std::string_view marker);

}  // namespace cmdsql

#endif  // CMDSQL_EXEC_STATEMENT_PARTS_H_
