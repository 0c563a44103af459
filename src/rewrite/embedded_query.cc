#include "rewrite/embedded_query.h"

#include "boundary/library_state.h"
#include "db/mysql.h"
#include "rewrite/column_type.h"

namespace cmdsql {
namespace {

constexpr std::string_view kMarker = "&R&select";

bool isBlobType(std::string_view type) {
  return compareTextNoCase(type, "BLOB") == 0 || compareTextNoCase(type, "longblob") == 0 ||
         compareTextNoCase(type, "mediumblob") == 0;
}

struct QueriedColumn {
  std::string table;
  std::string field;
};

// The table between "from" and "where" and the field between "select" and "from" (backquotes
// removed), cut from the query with every space removed.  A name whose closing keyword is missing
// is empty.
QueriedColumn queriedColumn(std::string_view query) {
  std::string compact = removeSpaces(query);
  int s = findText(compact, "select", 1, true);
  int f = findText(compact, "from", 1, true);
  int w = findText(compact, "where", 1, true);
  QueriedColumn column;
  column.field = replaceText(midText(compact, s + 6, f - (s + 6)), "`");
  column.table = midText(compact, f + 4, w - (f + 4));
  return column;
}

}  // namespace

std::string evaluateEmbeddedQueries(std::string_view statement) {
  LibraryState& state = libraryState();
  std::string work(statement);
  // Markers are looked for only where they begin at or before byte `limit` - 8: once a query is
  // replaced, only the text to its left is searched, so a value that holds a marker is never run.
  int64_t limit = textLength(work);
  for (;;) {
    int p = findLastText(leftText(work, limit), kMarker, true);
    if (p == -1) return work;
    if (p == 1 || midText(work, p - 1, 1) != "{") {
      limit = p + textLength(kMarker) - 2;  // a marker without its "{" stays as written
      continue;
    }
    int close = findText(work, "}", p);
    std::string query = midText(work, p + 3, close - p - 3);
    QueriedColumn column = queriedColumn(query);
    if (!db::executeStatement(state.connection, query)) return std::string();
    RecordSetHandle result = db::storeResult(state.connection);
    if (isBlobType(lookupColumnType(column.table, column.field))) {
      state.lastBlob = std::string();
      db::readFieldBytes(result, 0, *state.lastBlob);
      db::freeResult(result);
      return std::string();
    }
    std::string value;
    db::readFieldText(result, 0, value);  // no row: the query contributes the empty text
    db::freeResult(result);
    work = concatTexts(leftText(work, p - 2), value, midText(work, close + 1, textLength(work)));
    limit = p + textLength(kMarker) - 3;
  }
}

}  // namespace cmdsql
