// Evaluates a value expression of pieces joined by "#".
#ifndef CMDSQL_REWRITE_EXPRESSION_H_
#define CMDSQL_REWRITE_EXPRESSION_H_

#include <string>
#include <string_view>

namespace cmdsql {

std::string evaluateExpression(std::string_view expression);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_EXPRESSION_H_
