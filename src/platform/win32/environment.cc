// Settings on Windows, through the wide functions, so that values the host sets in its own
// process are seen and non-ASCII values arrive whole.
#include "platform/environment.h"

#include <windows.h>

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

void readSettings(std::span<const char* const> names, std::size_t /*shared*/,
                  std::span<std::optional<std::string>> values) {
  for (std::size_t i = 0; i < names.size(); ++i) values[i] = readSetting(names[i]);
}

}  // namespace cmdsql::platform
