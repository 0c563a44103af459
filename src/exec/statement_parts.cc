#include "exec/statement_parts.h"

#include <string>

#include "rewrite/embedded_query.h"
#include "rewrite/substitute.h"
#include "rewrite/translate.h"

namespace cmdsql {

TextList rewrittenStatementParts(std::string_view statement, std::string_view marker) {
  std::string text = substituteVariablesAndFields(statement);
  text = translateFunctionNames(text);
  text = evaluateEmbeddedQueries(text);
  text = replaceText(text, marker, "", 1, -1, /*ignoreCase=*/true);  // "&i&" as well as "&I&"
  text = replaceText(text, "{");
  text = replaceText(text, "}");
  return splitText(text, "&");
}

}  // namespace cmdsql
