#include "rewrite/substitute.h"

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "db/mysql.h"
#include "text/view_map.h"

namespace cmdsql {
namespace {

constexpr std::string_view kVariableKeyword = "\xc8\xa1\xb1\xe4\xc1\xbf\xd6\xb5";  // 取变量值
constexpr std::string_view kFieldKeyword = "\xc8\xa1\xd7\xd6\xb6\xce\xd6\xb5";     // 取字段值
constexpr std::string_view kKeywordStart = "\xc8\xa1";                             // 取

// The byte index of the first `sub` at or after byte index `from`, which the pass below only
// ever sets to a character boundary; npos when there is none.  The search runs on the rest of
// the text, so it never decodes the text before `from` again.
std::size_t findFrom(std::string_view text, std::string_view sub, std::size_t from) {
  const int p = findText(text.substr(from), sub);
  return p == -1 ? std::string_view::npos : from + static_cast<std::size_t>(p - 1);
}

// Where the value of a field name already read stands in the result (the first place it was
// put), so that a name written again costs neither a read nor a copy of its own.
struct KnownField {
  std::size_t offset;
  std::size_t length;
};

// The result being built: the statement's own text copied in runs, values placed between them.
class Output {
 public:
  explicit Output(std::string_view statement) : statement_(statement) {
    placed_.text.reserve(statement.size());
  }

  // Copies the statement up to byte index `end` and puts `value` in place after it; the
  // statement goes on at byte index `resume`.  Gives where the value stands in the result.
  std::size_t place(std::size_t end, std::string_view value, std::size_t resume,
                    bool fromDatabase) {
    copyUpTo(end);
    if (placed_.values.empty()) placed_.values.reserve(8);
    const std::size_t offset = placed_.text.size();
    placed_.values.push_back(
        {static_cast<int>(placed_.text.size()) + 1, static_cast<int>(value.size()), fromDatabase});
    placed_.text += value;
    copied_ = resume;
    return offset;
  }
  // The same for a value that already stands in the result.
  void placeAgain(std::size_t end, std::size_t offset, std::size_t length, std::size_t resume) {
    copyUpTo(end);
    placed_.values.push_back(
        {static_cast<int>(placed_.text.size()) + 1, static_cast<int>(length), true});
    placed_.text.append(placed_.text, offset, length);
    copied_ = resume;
  }

  PlacedText take() {
    copyUpTo(statement_.size());
    return std::move(placed_);
  }

 private:
  void copyUpTo(std::size_t end) {
    placed_.text.append(statement_.substr(copied_, end - copied_));
    copied_ = end;
  }

  std::string_view statement_;
  std::size_t copied_ = 0;
  PlacedText placed_;
};

// The pass; `unread` is the first field reference whose read failed.
PlacedText substitute(std::string_view statement, bool& fieldUnread, std::string_view& unread) {
  fieldUnread = false;
  const LibraryState& state = libraryState();
  const TextList& values = state.variableValues;
  Output output(statement);
  ViewMap<KnownField> memo;
  std::string read;
  bool fieldsLeft = true;  // false once a field keyword has no ")" after it
  std::size_t from = 0;
  for (;;) {
    const std::size_t p = findFrom(statement, kKeywordStart, from);
    if (p == std::string_view::npos) break;
    const std::string_view at = statement.substr(p);
    const std::size_t open = p + kVariableKeyword.size();
    if (at.starts_with(kVariableKeyword)) {
      const char digit = open + 1 < statement.size() ? statement[open + 1] : '\0';
      const int n = digit >= '0' && digit <= '9' ? digit - '0' : 0;
      if (n > static_cast<int>(values.size())) {
        trace::reason(concatTexts("a variable beyond the values set (",
                                  numberToText(static_cast<int64_t>(values.size())), " set, ",
                                  kVariableKeyword, "(", numberToText(n), ") used)"));
        return {trace::stageResult("substitute", std::string(), "a variable beyond the values set"),
                {}};
      }
      const bool wellFormed = n >= 1 && statement[open] == '(' && open + 2 < statement.size() &&
                              statement[open + 2] == ')';
      if (wellFormed) {
        output.place(p, values[static_cast<std::size_t>(n - 1)], open + 3, false);
        from = open + 3;
      } else {
        from = open;
      }
      continue;
    }
    if (!at.starts_with(kFieldKeyword)) {
      from = p + kKeywordStart.size();
      continue;
    }
    from = open;
    if (!fieldsLeft || open >= statement.size() || statement[open] != '(') continue;
    const std::size_t close = findFrom(statement, ")", open + 1);
    if (close == std::string_view::npos) {
      fieldsLeft = false;
      continue;
    }
    const std::string_view name = statement.substr(open + 1, close - open - 1);
    if (const KnownField* known = memo.find(name)) {
      output.placeAgain(p, known->offset, known->length, close + 1);
      from = close + 1;
      continue;
    }
    if (fieldUnread) continue;  // after a failed read only fields already read are replaced
    if (!db::readFieldText(state.recordSet, name, read)) {
      fieldUnread = true;
      unread = statement.substr(p, close + 1 - p);
      continue;
    }
    const std::size_t offset = output.place(p, read, close + 1, true);
    memo.add(name, {offset, read.size()});
    from = close + 1;
  }
  PlacedText result = output.take();
  trace::stage("substitute", result.text);
  return result;
}

}  // namespace

PlacedText substituteReferences(std::string_view statement, bool& fieldUnread) {
  std::string_view unread;
  return substitute(statement, fieldUnread, unread);
}

PlacedText substituteForReading(std::string_view statement) {
  bool fieldUnread = false;
  std::string_view unread;
  PlacedText result = substitute(statement, fieldUnread, unread);
  if (fieldUnread) {
    const std::string why =
        concatTexts(unread, " is left as written: ",
                    libraryState().recordSet == 0
                        ? "there is no current record"
                        : "the current record has no such field, or it cannot be read");
    trace::warning(why);
    trace::reason(why);  // should the read come to nothing, this is why
  }
  return result;
}

std::string substituteVariablesAndFields(std::string_view statement) {
  return substituteForReading(statement).text;
}

std::string substituteVariablesAndFields(std::string_view statement, bool& fieldUnread) {
  return substituteReferences(statement, fieldUnread).text;
}

}  // namespace cmdsql
