#include "exec/statement_parts.h"

#include <string>

#include "boundary/trace.h"
#include "rewrite/embedded_query.h"
#include "rewrite/substitute.h"
#include "rewrite/translate.h"

namespace cmdsql {

std::optional<TextList> rewrittenStatementParts(std::string_view statement,
                                                std::string_view marker) {
  // The classifier hands over only statements that hold "{" and a kind marker, in whose place
  // the stages put nothing: a stage that leaves the empty text has given up on the statement.
  if (statement.empty()) return TextList();
  bool fieldUnread = false;
  std::string text = substituteVariablesAndFields(statement, fieldUnread);
  if (fieldUnread) {
    trace::stage("statement", {}, "a field of the current record cannot be read");
    return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  text = translateFunctionNames(text);
  if (text.empty()) return std::nullopt;
  text = evaluateEmbeddedQueries(text);
  if (text.empty()) return std::nullopt;
  text = replaceText(text, marker, "", 1, -1, /*ignoreCase=*/true);  // "&i&" as well as "&I&"
  text = replaceText(text, "{");
  text = replaceText(text, "}");
  return splitText(text, "&");
}

}  // namespace cmdsql
