// Replaces variable references "取变量值(N)" and field references "取字段值(name)" in a statement.
#ifndef CMDSQL_REWRITE_SUBSTITUTE_H_
#define CMDSQL_REWRITE_SUBSTITUTE_H_

#include <string>
#include <string_view>

namespace cmdsql {

std::string substituteVariablesAndFields(std::string_view statement);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_SUBSTITUTE_H_
