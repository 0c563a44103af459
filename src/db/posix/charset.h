// Character-set conversion through iconv, for the dictionary reader and its tool.
#ifndef CMDSQL_DB_POSIX_CHARSET_H_
#define CMDSQL_DB_POSIX_CHARSET_H_

#include <optional>
#include <string>
#include <string_view>

namespace cmdsql::db {

// The text converted from one iconv charset to another; nullopt when the charsets are unknown
// or the text holds a byte sequence that is invalid in `from` or has no form in `to`.
std::optional<std::string> convertCharset(std::string_view text, const char* from, const char* to);

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_POSIX_CHARSET_H_
