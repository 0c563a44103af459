#include "rewrite/substitute.h"

#include <array>
#include <optional>
#include <vector>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "db/mysql.h"

namespace cmdsql {
namespace {

constexpr std::string_view kVariableKeyword = "\xc8\xa1\xb1\xe4\xc1\xbf\xd6\xb5";  // 取变量值
constexpr std::string_view kFieldKeyword = "\xc8\xa1\xd7\xd6\xb6\xce\xd6\xb5";     // 取字段值

// findText from `from`, which the loops below only ever set to a character boundary (the start
// of a keyword, or the byte after it): the search runs on the rest of the text, so it never
// decodes the text before `from` again, which would make a long statement of Chinese text cost
// quadratic time.
int findFromBoundary(std::string_view work, std::string_view keyword, int64_t from) {
  int p = findText(std::string_view(work).substr(static_cast<std::size_t>(from - 1)), keyword);
  return p == -1 ? -1 : p + static_cast<int>(from) - 1;
}

// midText without a copy, for the tests of what stands at a place.
std::string_view midView(std::string_view text, int64_t start, int64_t n) {
  if (start < 1 || n <= 0 || static_cast<uint64_t>(start) > text.size()) return {};
  return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n));
}

// Phase 1.  The first remaining keyword is handled next; a reference number above the count of
// values refuses the whole statement.  Each well-formed reference number is replaced everywhere
// in one pass and only once per call; a keyword that is not a well-formed reference, or whose
// number was already replaced (a value brought it back), stays as written and the search goes on
// after it.  That bounds the passes by the number of keywords and the nine numbers.
std::optional<std::string> substituteVariables(std::string work, const TextList& values) {
  std::array<bool, 10> replaced{};
  int64_t from = 1;
  for (;;) {
    int p = findFromBoundary(work, kVariableKeyword, from);
    if (p == -1) return work;
    int n = static_cast<int>(textToNumber(midView(work, p + 9, 1)));
    if (n > static_cast<int>(values.size())) {
      trace::reason(concatTexts("a variable beyond the values set (",
                                numberToText(static_cast<int64_t>(values.size())), " set, ",
                                kVariableKeyword, "(", numberToText(n), ") used)"));
      return std::nullopt;
    }
    std::string reference = concatTexts(kVariableKeyword, "(", numberToText(n), ")");
    if (n >= 1 && !replaced[n] && midView(work, p, textLength(reference)) == reference) {
      work = replaceText(work, reference, values[n - 1]);
      replaced[n] = true;
      from = p;  // the value may hold references that come next
    } else {
      from = p + textLength(kVariableKeyword);
    }
  }
}

// Phase 2.  Like phase 1 for field names: a failed read ends the stage with the text as it
// stands; a keyword not directly followed by "(", without a closing ")", or naming a field that
// was already replaced stays as written.  Names come from the finitely many columns of the record
// set, since a read of any other name fails, so the passes are bounded.
std::string substituteFields(std::string work, RecordSetHandle recordSet,
                             std::string& unreadField) {
  std::vector<std::string> replaced;
  int64_t from = 1;
  for (;;) {
    int p = findFromBoundary(work, kFieldKeyword, from);
    if (p == -1) return work;
    int open = p + textLength(kFieldKeyword);
    if (midView(work, open, 1) != "(") {
      from = open;
      continue;
    }
    // Without a ")" after it, no later keyword is a reference either: one search for it, not one
    // per keyword over the rest of the text.
    int close = findFromBoundary(work, ")", open + 1);
    if (close == -1) return work;
    std::string name = midText(work, open + 1, close - open - 1);
    bool seen = false;
    for (const std::string& r : replaced) seen = seen || textEquals(r, name);
    if (seen) {
      from = open;
      continue;
    }
    std::string value;
    if (!db::readFieldText(recordSet, name, value)) {
      unreadField = concatTexts(kFieldKeyword, "(", name, ")");
      return work;
    }
    // The reference is the text from the keyword to the ")", read where it stands.
    work = replaceText(work, midView(work, p, close - p + 1), value);
    replaced.push_back(std::move(name));
    from = p;
  }
}

// Both phases; `unreadField` names the field reference whose read failed (empty: none).
std::string substituteAll(std::string_view statement, std::string& unreadField) {
  const LibraryState& state = libraryState();
  std::optional<std::string> work =
      substituteVariables(std::string(statement), state.variableValues);
  if (!work) {
    return trace::stageResult("substitute", std::string(), "a variable beyond the values set");
  }
  return trace::stageResult("substitute",
                            substituteFields(std::move(*work), state.recordSet, unreadField));
}

}  // namespace

std::string substituteVariablesAndFields(std::string_view statement) {
  std::string unreadField;
  std::string result = substituteAll(statement, unreadField);
  if (!unreadField.empty()) {
    trace::warning(concatTexts(unreadField, " is left as written: ",
                               libraryState().recordSet == 0
                                   ? "there is no current record"
                                   : "the current record has no such field, or it cannot be read"));
  }
  return result;
}

std::string substituteVariablesAndFields(std::string_view statement, bool& fieldUnread) {
  std::string unreadField;
  std::string result = substituteAll(statement, unreadField);
  fieldUnread = !unreadField.empty();
  return result;
}

}  // namespace cmdsql
