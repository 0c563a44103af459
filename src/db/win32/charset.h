// Text conversion with the Windows code page functions, for the dictionary reader.
#ifndef CMDSQL_DB_WIN32_CHARSET_H_
#define CMDSQL_DB_WIN32_CHARSET_H_

#include <optional>
#include <string>
#include <string_view>

#include "db/win32/jet_table.h"

namespace cmdsql::db {

// A text of an Access file as GBK (code page 936); nullopt when it holds a character that GBK
// lacks or bytes that are invalid in the file's encoding.  `codePage` is the Jet 3 file's.
std::optional<std::string> jetTextToGbk(const JetText& text, unsigned codePage);

// Paths and settings of the Windows build are UTF-8 inside the library and UTF-16 at the
// system's wide functions, whatever the system's ANSI code page; invalid UTF-8 gives the empty
// text.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// UTF-8 text as UTF-16LE bytes, or as bytes of `codePage`; nullopt when it does not convert.
std::optional<std::string> utf8ToUtf16le(std::string_view utf8);
std::optional<std::string> utf8ToCodePage(std::string_view utf8, unsigned codePage);

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_WIN32_CHARSET_H_
