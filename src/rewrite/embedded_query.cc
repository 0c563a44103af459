#include "rewrite/embedded_query.h"

#include <algorithm>
#include <deque>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "db/mysql.h"
#include "rewrite/column_type.h"

namespace cmdsql {
namespace {

constexpr std::string_view kMarker = "&R&select";

bool isBlobType(std::string_view type, bool photo) {
  return compareTextNoCase(type, "BLOB") == 0 || compareTextNoCase(type, "longblob") == 0 ||
         compareTextNoCase(type, "mediumblob") == 0 ||
         (photo && compareTextNoCase(type, "tinyblob") == 0);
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

// Whether the first column of the query's result holds a BLOB.  The declared type of the column
// decides when the type lookup finds it (no table name, as without a where clause, is not even
// asked about).  For the photo read, when it does not (a join, an alias or an expression, which
// the lookup cannot name), the result's own description of its first column decides.
bool firstColumnIsBlob(const QueriedColumn& column, RecordSetHandle result, bool photo) {
  const std::string type =
      column.table.empty() ? std::string() : lookupColumnType(column.table, column.field);
  if (!type.empty() || !photo) return isBlobType(type, photo);
  return db::columnIsBlob(result, 0);
}

// A piece of the text being rewritten: bytes of the statement, or a value put in place.
struct Chunk {
  std::string_view bytes;
  bool isValue = false;
  bool fromDatabase = false;
};

// The "{" of every embedded query of the text (byte indexes, left to right): a "{" that stands as
// a character of its own, outside the values, directly followed by the marker in any letter case.
std::vector<std::size_t> queryBraces(const PlacedText& placed) {
  const std::string_view text = placed.text;
  std::vector<std::size_t> braces;
  std::size_t value = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t stop = value < placed.values.size()
                                 ? static_cast<std::size_t>(placed.values[value].position - 1)
                                 : text.size();
    if (i >= stop) {
      i = stop + static_cast<std::size_t>(placed.values[value++].length);
      continue;
    }
    const std::string_view stretch = text.substr(0, stop);
    const std::size_t brace = stretch.find('{', i);
    if (brace == std::string_view::npos) {
      i = stop;
      continue;
    }
    // Walk to the brace by characters, so that a second byte 0x7B is seen for what it is.
    while (i < brace) i += static_cast<std::size_t>(characterLength(stretch, i));
    if (i == brace) {
      if (compareTextNoCase(stretch.substr(brace + 1, kMarker.size()), kMarker) == 0) {
        braces.push_back(brace);
      }
      ++i;
    }
  }
  return braces;
}

// The statement from the leftmost embedded query on, as chunks in reverse order (the first chunk
// at the back), so that the text of the next query to the left is put in front, and a query with
// its "}" is taken off the front, in time of their own length.
class Tail {
 public:
  explicit Tail(const PlacedText& placed) : placed_(placed), nextValue_(placed.values.size()) {}

  // Puts the statement's bytes [from, to) in front, with the values that lie in them.
  void prepend(std::size_t from, std::size_t to) {
    std::size_t end = to;
    while (nextValue_ > 0) {
      const PlacedValue& v = placed_.values[nextValue_ - 1];
      const auto first = static_cast<std::size_t>(v.position - 1);
      if (first < from) break;
      const std::size_t last = first + static_cast<std::size_t>(v.length);
      if (last < end) pushText(last, end);
      chunks_.push_back(
          {std::string_view(placed_.text).substr(first, last - first), true, v.fromDatabase});
      end = first;
      --nextValue_;
    }
    if (from < end) pushText(from, end);
  }

  // Takes the query that begins the tail ("{", the marker, the query, up to its "}") off the
  // front: its text without "{&R&" and "}", and the values in it as placed in that text.  When no
  // "}" follows, the whole tail goes and the query is the empty text.
  PlacedText takeQuery() {
    PlacedText query;
    std::size_t skip = 4;  // "{&R&"
    while (!chunks_.empty()) {
      Chunk chunk = chunks_.back();
      chunks_.pop_back();
      if (chunk.isValue) {
        query.values.push_back({static_cast<int>(query.text.size()) + 1,
                                static_cast<int>(chunk.bytes.size()), chunk.fromDatabase});
        query.text += chunk.bytes;
        continue;
      }
      const std::string_view bytes = chunk.bytes.substr(std::min(skip, chunk.bytes.size()));
      skip -= std::min(skip, chunk.bytes.size());
      // Every text chunk begins on a character boundary, so the search on its own is exact.
      const int close = findText(bytes, "}");
      if (close == -1) {
        query.text += bytes;
        continue;
      }
      query.text += bytes.substr(0, static_cast<std::size_t>(close - 1));
      if (static_cast<std::size_t>(close) < bytes.size()) {
        chunks_.push_back({bytes.substr(static_cast<std::size_t>(close)), false, false});
      }
      return query;
    }
    return {};
  }

  // Puts a query's value in front.
  void prependValue(std::string value) {
    values_.push_back(std::move(value));
    chunks_.push_back({values_.back(), true, true});
  }

  // The statement before `end` (with its values) and the tail after it, as one text.
  PlacedText join(std::size_t end) {
    PlacedText result;
    const std::string_view text = placed_.text;
    result.text.reserve(text.size());
    result.text.append(text.substr(0, end));
    for (std::size_t i = 0; i < nextValue_; ++i) result.values.push_back(placed_.values[i]);
    for (std::size_t c = chunks_.size(); c-- > 0;) {
      const Chunk& chunk = chunks_[c];
      if (chunk.isValue) {
        result.values.push_back({static_cast<int>(result.text.size()) + 1,
                                 static_cast<int>(chunk.bytes.size()), chunk.fromDatabase});
      }
      result.text += chunk.bytes;
    }
    return result;
  }

 private:
  void pushText(std::size_t from, std::size_t to) {
    chunks_.push_back({std::string_view(placed_.text).substr(from, to - from), false, false});
  }

  const PlacedText& placed_;
  std::size_t nextValue_;  // the values before this index are not in the tail yet
  std::vector<Chunk> chunks_;
  std::deque<std::string> values_;  // the queries' values, which chunks view
};

// The stage, with the BLOB bytes going to `blob` when it is given and to lastBlob otherwise.
PlacedText evaluate(PlacedText statement, BlobBlock* blob) {
  const std::vector<std::size_t> braces = queryBraces(statement);
  if (braces.empty()) {
    trace::stage("embedded", statement.text);
    return statement;
  }
  constexpr std::string_view kNoRow =
      "an embedded query gave no row (or its value could not be read)";
  LibraryState& state = libraryState();
  Tail tail(statement);
  std::size_t end = statement.text.size();
  for (std::size_t b = braces.size(); b-- > 0;) {
    tail.prepend(braces[b], end);
    end = braces[b];
    const PlacedText query = tail.takeQuery();
    const QueriedColumn column = queriedColumn(query.text);
    const std::optional<std::string> sql =
        sqlWithValues(query.text, query.values, state.connection);
    if (!sql || !db::executeStatement(state.connection, *sql)) {
      trace::stage("embedded", "", "an embedded query failed");
      return {};
    }
    RecordSetHandle result = db::storeResult(state.connection);
    // A select that ran has a result; without it (memory or connection lost) there is no value.
    if (result == 0) {
      trace::stage("embedded", "", "an embedded query gave no result");
      return {};
    }
    if (firstColumnIsBlob(column, result, blob != nullptr)) {
      // No row: no bytes.
      if (blob != nullptr) {
        blob->met = true;
        if (!db::appendFieldBytes(result, 0, blob->bytes)) trace::reason(kNoRow);
      } else {
        state.lastBlob = std::string();
        if (!db::readFieldBytes(result, 0, *state.lastBlob)) trace::reason(kNoRow);
      }
      db::freeResult(result);
      trace::stage("embedded", "", "a BLOB column: its bytes are kept");
      return {};
    }
    std::string value;
    // No row: the query contributes the empty text, and says why should the call fail for it.
    if (!db::readFieldText(result, 0, value)) trace::reason(kNoRow);
    db::freeResult(result);
    tail.prependValue(std::move(value));
  }
  PlacedText evaluated = tail.join(end);
  trace::stage("embedded", evaluated.text);
  return evaluated;
}

}  // namespace

PlacedText evaluateEmbeddedQueries(PlacedText statement) {
  return evaluate(std::move(statement), nullptr);
}

PlacedText evaluateEmbeddedQueries(PlacedText statement, BlobBlock& blob) {
  return evaluate(std::move(statement), &blob);
}

EvaluatedText evaluateEmbeddedQueriesWithValues(std::string_view statement) {
  return evaluate(PlacedText{std::string(statement), {}}, nullptr);
}

std::string evaluateEmbeddedQueries(std::string_view statement) {
  return evaluate(PlacedText{std::string(statement), {}}, nullptr).text;
}

std::string evaluateEmbeddedQueries(std::string_view statement, BlobBlock& blob) {
  return evaluate(PlacedText{std::string(statement), {}}, &blob).text;
}

}  // namespace cmdsql
