// Files and settings on Windows, through the wide functions, so that values the host sets in its
// own process are seen and non-ASCII paths and values arrive whole.
#include "dictionary/platform.h"

#include <windows.h>

#include "dictionary/win32/wide.h"

namespace cmdsql::dictionary {

std::optional<FileStamp> fileStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // The whole 64-bit FILETIME goes in here, a count of 100-nanosecond units and not of seconds, so
  // the field serves to compare stamps, not to tell the time.
  stamp.modifiedSeconds = static_cast<int64_t>(
      (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  // Sharing for writing lets the open succeed while another program holds the file open for
  // writing.
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  // A successful read of 0 bytes is the end of the file; a failed read leaves ok false, and the
  // bytes so far are dropped.
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) {
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<std::string> readSetting(const char* name) {
  const std::wstring wideName = widen(name);
  // A length of 0 does not by itself mean unset, so the last error is cleared first to keep an old
  // code from deciding.
  SetLastError(ERROR_SUCCESS);
  const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
  // The first call counts the terminating null, the second does not: "936" needs 4 and returns 3.
  // A result of 4 or more would mean the value grew in between, and the text is left empty.
  value.resize(length < needed ? length : 0);
  return narrow(value);
}

std::string joinPath(const std::string& directory, const std::string& file) {
  return directory.ends_with('\\') ? directory + file : directory + "\\" + file;
}

}  // namespace cmdsql::dictionary
