// Settings on Windows, through the wide functions, so that values the host sets in its own
// process are seen and non-ASCII values arrive whole.
#include "platform/environment.h"

#include <windows.h>

#include <cwchar>

#include "platform/win32/wide.h"

namespace cmdsql::platform {

std::optional<std::string> readSetting(const char* name) {
  const std::wstring wideName = widen(name);
  SetLastError(ERROR_SUCCESS);
  const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
  value.resize(length < needed ? length : 0);
  return narrow(value);
}

namespace {

wchar_t asciiUpper(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

}  // namespace

// Names are compared ignoring ASCII letter case, as Windows compares them.
std::vector<std::optional<std::string>> readSettings(std::initializer_list<const char*> names) {
  std::vector<std::optional<std::string>> values(names.size());
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return values;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    std::size_t i = 0;
    for (const char* name : names) {
      std::size_t n = 0;
      while (name[n] != '\0' && entry[n] != L'\0' &&
             asciiUpper(static_cast<unsigned char>(name[n])) == asciiUpper(entry[n])) {
        ++n;
      }
      if (!values[i] && name[n] == '\0' && entry[n] == L'=') values[i] = narrow(entry + n + 1);
      ++i;
    }
  }
  FreeEnvironmentStringsW(block);
  return values;
}

}  // namespace cmdsql::platform
