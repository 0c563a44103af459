/*
 * Finds the folder of the module this code was linked into by asking the system which module holds
 * the function's own address, then cuts the file name off that module's path; a step that fails
 * gives the empty text.
 */
#include <windows.h>

#include <string>

#include "platform/library_location.h"

namespace cmdsql {

// UTF-8, as every path of the Windows build, whatever the system's ANSI code page.
std::string libraryDirectory() {
  HMODULE module = nullptr;
  // The reference count is left unchanged, so `module` must not be released here.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&libraryDirectory), &module)) {
    return {};
  }
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
  // A length equal to the buffer's size means the path was cut short.
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  path.resize(slash);
  const int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

}  // namespace cmdsql
