// Translates Chinese SQL-function names through the command dictionary.
#ifndef CMDSQL_REWRITE_TRANSLATE_H_
#define CMDSQL_REWRITE_TRANSLATE_H_

#include <string>
#include <string_view>

namespace cmdsql {

std::string translateFunctionNames(std::string_view statement);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_TRANSLATE_H_
