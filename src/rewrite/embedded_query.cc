#include "rewrite/embedded_query.h"

#include <algorithm>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "db/mysql.h"
#include "rewrite/column_type.h"

namespace cmdsql {
namespace {

constexpr std::string_view kMarker = "&R&select";

bool isBlobType(std::string_view type) {
  return compareTextNoCase(type, "BLOB") == 0 || compareTextNoCase(type, "longblob") == 0 ||
         compareTextNoCase(type, "mediumblob") == 0 || compareTextNoCase(type, "tinyblob") == 0;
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
// decides when the type lookup finds it.  When it does not (no table name, as without a where
// clause, which is not even asked about; a join, an alias or an expression, which the lookup
// cannot name), the result's own description of its first column decides.
bool firstColumnIsBlob(const QueriedColumn& column, RecordSetHandle result) {
  const std::string type =
      column.table.empty() ? std::string() : lookupColumnType(column.table, column.field);
  if (!type.empty()) return isBlobType(type);
  return db::columnIsBlob(result, 0);
}

// 1-based position of the last marker that lies wholly within the first `limit` bytes of
// `text`, letter case ignored; -1 when there is none.  The marker is ASCII and begins with "&",
// which is never the second byte of a Chinese character, so every byte-wise match stands on a
// character boundary and the search can run backwards from the limit.
int findLastMarker(std::string_view text, int64_t limit) {
  const std::size_t end = std::min<std::size_t>(text.size(), static_cast<std::size_t>(limit));
  if (end < kMarker.size()) return -1;
  for (std::size_t q = end - kMarker.size() + 1; q-- > 0;) {
    if (text[q] == '&' && compareTextNoCase(text.substr(q, kMarker.size()), kMarker) == 0) {
      return static_cast<int>(q + 1);
    }
  }
  return -1;
}

// The statement being rewritten, held in two pieces so that each replacement costs only the bytes
// it touches: `head` is the text up to the place being worked on, `tail` the rest in reverse
// order.  Replacements move leftwards through the statement, so the bytes that cross from one
// piece to the other add up to about the length of the statement over the whole evaluation.
//
// The values put in place are kept by the number of bytes that follow them to the end of the
// text, which no later replacement changes, since later replacements lie further left.
class WorkText {
 public:
  explicit WorkText(std::string_view text) : head_(text) {}

  const std::string& head() const { return head_; }

  // Makes the head at least `length` bytes long, or the whole text when it is shorter.
  void extendHead(int64_t length) {
    while (!tail_.empty() && static_cast<int64_t>(head_.size()) < length) {
      head_ += tail_.back();
      tail_.pop_back();
    }
  }

  // Position of the first "}" at or after position `start` (1-based, within the head) that is
  // not part of a value, as findText gives it on the whole text; the head grows up to that "}".
  // -1 when there is none.
  int findClosingBrace(int64_t start) {
    std::size_t next = values_.size();  // the leftmost value not yet passed is values_[next - 1]
    for (;;) {
      const int close = findBraceFrom(start);
      if (close == -1) return -1;
      while (next > 0 && lastPositionOf(values_[next - 1]) < close) --next;
      if (next == 0 || firstPositionOf(values_[next - 1]) > close) return close;
      start = lastPositionOf(values_[next - 1]) + 1;  // a "}" inside a value ends no query
      --next;
    }
  }

  // Replaces the bytes from position `first` to position `last` (1-based, both within the head)
  // by the value of a query; the head then ends right after the value.  Values between the two
  // positions belonged to the query and are gone.
  void replace(int64_t first, int64_t last, std::string_view value) {
    const std::size_t after = size() - static_cast<std::size_t>(last);
    while (!values_.empty() && values_.back().after >= after) values_.pop_back();
    for (std::size_t i = head_.size(); i > static_cast<std::size_t>(last); --i) {
      tail_ += head_[i - 1];
    }
    head_.resize(static_cast<std::size_t>(first - 1));
    head_ += value;
    values_.push_back({after, value.size()});
  }

  EvaluatedText take() {
    EvaluatedText evaluated;
    for (std::size_t i = values_.size(); i-- > 0;) {
      evaluated.values.push_back(
          {static_cast<int>(firstPositionOf(values_[i])), static_cast<int>(values_[i].length)});
    }
    head_.append(tail_.rbegin(), tail_.rend());
    tail_.clear();
    evaluated.text = std::move(head_);
    return evaluated;
  }

 private:
  struct Value {
    std::size_t after;  // bytes from the end of the value to the end of the text
    std::size_t length;
  };

  std::size_t size() const { return head_.size() + tail_.size(); }
  int64_t firstPositionOf(const Value& v) const {
    return static_cast<int64_t>(size() - v.after - v.length) + 1;
  }
  int64_t lastPositionOf(const Value& v) const { return static_cast<int64_t>(size() - v.after); }

  // The first "}" at or after position `start`, values included.
  int findBraceFrom(int64_t start) {
    extendHead(start - 1);
    int close = findText(head_, "}", start);
    while (close == -1 && !tail_.empty()) {
      const int64_t searched = static_cast<int64_t>(head_.size());
      const std::size_t brace = tail_.rfind('}');
      extendHead(searched + static_cast<int64_t>(
                                brace == std::string::npos ? tail_.size() : tail_.size() - brace));
      close = findText(head_, "}", searched + 1);
    }
    return close;
  }

  std::string head_;
  std::string tail_;           // reversed
  std::vector<Value> values_;  // the leftmost at the back
};

// The stage, with the BLOB bytes going to `blob` when it is given and to lastBlob otherwise.
EvaluatedText evaluate(std::string_view statement, BlobBlock* blob) {
  LibraryState& state = libraryState();
  WorkText work(statement);
  // Markers are looked for only where they lie wholly within the first `limit` bytes: once a
  // query is replaced, only the text to the left of its "{" is searched, so no byte of a value
  // is ever read as part of a marker, and a value is never run.
  int64_t limit = textLength(statement);
  for (;;) {
    work.extendHead(limit);
    int p = findLastMarker(work.head(), limit);
    if (p == -1) {
      EvaluatedText evaluated = work.take();
      trace::stage("embedded", evaluated.text);
      return evaluated;
    }
    if (p == 1 || work.head()[static_cast<std::size_t>(p - 2)] != '{') {
      limit = p + textLength(kMarker) - 2;  // a marker without its "{" stays as written
      continue;
    }
    int close = work.findClosingBrace(p);
    std::string query = midText(work.head(), p + 3, close - p - 3);
    QueriedColumn column = queriedColumn(query);
    if (!db::executeStatement(state.connection, query)) {
      trace::stage("embedded", "", "an embedded query failed");
      return {};
    }
    RecordSetHandle result = db::storeResult(state.connection);
    // A select that ran has a result; without it (memory or connection lost) there is no value.
    if (result == 0) {
      trace::stage("embedded", "", "an embedded query gave no result");
      return {};
    }
    if (firstColumnIsBlob(column, result)) {
      // No row: no bytes.
      if (blob != nullptr) {
        blob->met = true;
        db::appendFieldBytes(result, 0, blob->bytes);
      } else {
        state.lastBlob = std::string();
        db::readFieldBytes(result, 0, *state.lastBlob);
      }
      db::freeResult(result);
      trace::stage("embedded", "", "a BLOB column: its bytes are kept");
      return {};
    }
    std::string value;
    db::readFieldText(result, 0, value);  // no row: the query contributes the empty text
    db::freeResult(result);
    work.replace(p - 1, close, value);
    limit = p - 2;
  }
}

}  // namespace

EvaluatedText evaluateEmbeddedQueriesWithValues(std::string_view statement) {
  return evaluate(statement, nullptr);
}

std::string evaluateEmbeddedQueries(std::string_view statement) {
  return evaluate(statement, nullptr).text;
}

std::string evaluateEmbeddedQueries(std::string_view statement, BlobBlock& blob) {
  return evaluate(statement, &blob).text;
}

}  // namespace cmdsql
