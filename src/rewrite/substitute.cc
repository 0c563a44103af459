#include "rewrite/substitute.h"

#include <array>
#include <optional>
#include <vector>

#include "boundary/library_state.h"
#include "db/mysql.h"

namespace cmdsql {
namespace {

constexpr std::string_view kVariableKeyword = "\xc8\xa1\xb1\xe4\xc1\xbf\xd6\xb5";  // 取变量值
constexpr std::string_view kFieldKeyword = "\xc8\xa1\xd7\xd6\xb6\xce\xd6\xb5";     // 取字段值

// Phase 1.  The first remaining keyword is handled next; a reference number above the count of
// values refuses the whole statement.  Each well-formed reference number is replaced everywhere
// in one pass and only once per call; a keyword that is not a well-formed reference, or whose
// number was already replaced (a value brought it back), stays as written and the search goes on
// after it.  That bounds the passes by the number of keywords and the nine numbers.
std::optional<std::string> substituteVariables(std::string work, const TextList& values) {
  std::array<bool, 10> replaced{};
  int64_t from = 1;
  for (;;) {
    int p = findText(work, kVariableKeyword, from);
    if (p == -1) return work;
    int n = static_cast<int>(textToNumber(midText(work, p + 9, 1)));
    if (n > static_cast<int>(values.size())) return std::nullopt;
    std::string reference = concatTexts(kVariableKeyword, "(", numberToText(n), ")");
    if (n >= 1 && !replaced[n] && midText(work, p, textLength(reference)) == reference) {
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
std::string substituteFields(std::string work, RecordSetHandle recordSet) {
  std::vector<std::string> replaced;
  int64_t from = 1;
  for (;;) {
    int p = findText(work, kFieldKeyword, from);
    if (p == -1) return work;
    int open = p + textLength(kFieldKeyword);
    int close = findText(work, ")", open + 1);
    std::string name = midText(work, open + 1, close - open - 1);
    bool wellFormed = midText(work, open, 1) == "(" && close != -1;
    bool seen = false;
    for (const std::string& r : replaced) seen = seen || textEquals(r, name);
    if (!wellFormed || seen) {
      from = open;
      continue;
    }
    std::string value;
    if (!db::readFieldText(recordSet, name, value)) return work;
    work = replaceText(work, concatTexts(kFieldKeyword, "(", name, ")"), value);
    replaced.push_back(std::move(name));
    from = p;
  }
}

}  // namespace

std::string substituteVariablesAndFields(std::string_view statement) {
  const LibraryState& state = libraryState();
  std::optional<std::string> work =
      substituteVariables(std::string(statement), state.variableValues);
  if (!work) return std::string();
  return substituteFields(std::move(*work), state.recordSet);
}

}  // namespace cmdsql
