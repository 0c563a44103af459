#include "rewrite/placed_value.h"

#include <algorithm>

#include "db/mysql.h"
#include "text/text.h"

namespace cmdsql {
namespace {

bool needsEscape(const PlacedValue& value, std::string_view text) {
  if (!value.fromDatabase) return false;
  const std::string_view bytes = text.substr(static_cast<std::size_t>(value.position - 1),
                                             static_cast<std::size_t>(value.length));
  return bytes.find_first_of("'\\") != std::string_view::npos;
}

// What the text around the values is in at a place.
enum class Context { Code, SingleQuoted, DoubleQuoted, Backquoted, Comment };

// The context after the character at byte index i of `text`, which begins a character.  The
// backslash escapes the character after it inside quotes, as the server reads it by default.
Context advance(Context context, std::string_view text, std::size_t& i) {
  const char c = text[i];
  const std::size_t length = static_cast<std::size_t>(characterLength(text, i));
  i += length;
  if (length != 1) return context;
  switch (context) {
    case Context::Code:
      if (c == '\'') return Context::SingleQuoted;
      if (c == '"') return Context::DoubleQuoted;
      if (c == '`') return Context::Backquoted;
      if (c == '/' && i < text.size() && text[i] == '*') {
        ++i;
        return Context::Comment;
      }
      return context;
    case Context::SingleQuoted:
    case Context::DoubleQuoted:
      if (c == '\\' && i < text.size()) {
        i += static_cast<std::size_t>(characterLength(text, i));
        return context;
      }
      if (c == (context == Context::SingleQuoted ? '\'' : '"')) return Context::Code;
      return context;
    case Context::Backquoted:
      return c == '`' ? Context::Code : context;
    case Context::Comment:
      if (c == '*' && i < text.size() && text[i] == '/') {
        ++i;
        return Context::Code;
      }
      return context;
  }
  return context;
}

}  // namespace

std::optional<std::string> sqlWithValues(std::string_view text, const PlacedValues& values,
                                         ConnectionHandle connection) {
  bool any = false;
  for (const PlacedValue& value : values) any = any || needsEscape(value, text);
  if (!any) return std::string(text);

  std::string sql;
  sql.reserve(text.size() + 16);
  Context context = Context::Code;
  std::size_t i = 0;       // the text is read up to this byte
  std::size_t copied = 0;  // and copied into the SQL up to this one
  for (const PlacedValue& value : values) {
    const auto first = static_cast<std::size_t>(value.position - 1);
    const std::size_t last = first + static_cast<std::size_t>(value.length);
    while (i < first) context = advance(context, text, i);
    // The value is data: the text after it goes on in the context it found.
    i = std::max(i, last);
    if (context != Context::SingleQuoted || !needsEscape(value, text)) continue;
    const std::optional<std::string> escaped =
        db::escapeText(connection, text.substr(first, last - first));
    if (!escaped) return std::nullopt;
    sql.append(text.substr(copied, first - copied));
    sql += *escaped;
    copied = last;
  }
  sql.append(text.substr(copied));
  return sql;
}

}  // namespace cmdsql
