#include "rewrite/column_type.h"

#include "boundary/trace.h"
#include "db/mysql.h"

namespace cmdsql {

namespace {

// The field name as a LIKE pattern that matches only itself: "\", "%" and "_" standing as
// characters of their own get a "\" before them.  The second byte of a Chinese character can be
// "_" or "\", so the name is walked character by character.
std::string likePatternOf(std::string_view fieldName) {
  std::string pattern;
  pattern.reserve(fieldName.size());
  for (std::size_t i = 0; i < fieldName.size();) {
    const auto length = static_cast<std::size_t>(characterLength(fieldName, i));
    const char c = fieldName[i];
    if (length == 1 && (c == '\\' || c == '%' || c == '_')) pattern.push_back('\\');
    pattern.append(fieldName.substr(i, length));
    i += length;
  }
  return pattern;
}

}  // namespace

std::optional<std::string> lookupColumnType(ConnectionHandle connection, std::string_view tableName,
                                            std::string_view fieldName) {
  // A lookup that fails decides the result of the statement it serves: the server's error is
  // the reason of the call.
  const std::optional<std::string> pattern = db::escapeText(connection, likePatternOf(fieldName));
  std::optional<std::string> columnType;
  if (pattern && db::executeStatement(connection, concatTexts("show columns from ", tableName,
                                                              " like '", *pattern, "'"))) {
    RecordSetHandle result = db::storeResult(connection);
    if (result != 0) {
      std::string type;
      db::readFieldText(result, 1, type);  // no matching column: no row, and the type stays empty
      db::freeResult(result);
      int paren = findText(type, "(");
      columnType = paren == -1 ? type : leftText(type, paren - 1);
    }
  }
  if (trace::enabled()) {
    trace::stage(concatTexts("column-type ", tableName, ".", fieldName),
                 columnType.value_or(std::string()),
                 columnType ? std::string_view() : "the lookup failed");
  }
  return columnType;
}

std::string lookupColumnType(std::string_view tableName, std::string_view fieldName) {
  // A lookup that fails gives the empty type here, which the caller handles: no reason for a
  // failed call.
  const trace::QuietReasons quiet;
  return lookupColumnType(libraryState().connection, tableName, fieldName).value_or(std::string());
}

}  // namespace cmdsql
