// Paths and settings of the Windows build are UTF-8 inside the library and UTF-16 at the
// system's wide functions, whatever the system's ANSI code page; invalid UTF-8 gives the empty
// text.
#ifndef CMDSQL_PLATFORM_WIN32_WIDE_H_
#define CMDSQL_PLATFORM_WIN32_WIDE_H_

#include <string>
#include <string_view>

namespace cmdsql::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace cmdsql::platform

#endif  // CMDSQL_PLATFORM_WIN32_WIDE_H_
