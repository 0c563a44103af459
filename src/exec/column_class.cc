#include "exec/column_class.h"

#include <array>

#include "db/mysql.h"
#include "text/text.h"

namespace cmdsql {

namespace {

constexpr std::array<std::string_view, 8> kNumericTypes = {
    "INT", "FLOAT", "BIGINT", "DOUBLE", "TINYINT", "DECIMAL", "SMALLINT", "MEDIUMINT",
};

constexpr std::array<std::string_view, 15> kQuotedTypes = {
    "CHAR",       "BLOB",       "TEXT", "VARCHAR", "TINYBLOB", "TINYTEXT", "LONGTEXT",  "LONGBLOB",
    "MEDIUMBLOB", "MEDIUMTEXT", "DATE", "TIME",    "YEAR",     "DATETIME", "TIMESTAMP",
};

template <std::size_t N>
bool isListed(const std::array<std::string_view, N>& names, std::string_view typeName) {
  for (std::string_view name : names) {
    if (compareTextNoCase(typeName, name) == 0) return true;
  }
  return false;
}

}  // namespace

ColumnTypeClass classifyColumnType(std::string_view typeName) {
  if (isListed(kNumericTypes, typeName)) return ColumnTypeClass::Numeric;
  if (isListed(kQuotedTypes, typeName)) return ColumnTypeClass::Quoted;
  return ColumnTypeClass::Other;
}

std::string valueLiteral(ColumnTypeClass typeClass, std::string_view value,
                         ConnectionHandle connection) {
  switch (typeClass) {
    case ColumnTypeClass::Numeric:
      return numberToText(textToNumber(value));
    case ColumnTypeClass::Quoted:
      return concatTexts("'", db::escapeText(connection, value), "'");
    case ColumnTypeClass::Other:
      break;
  }
  return std::string();
}

}  // namespace cmdsql
