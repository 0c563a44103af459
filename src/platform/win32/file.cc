// Files on Windows, through the wide functions, so that non-ASCII paths arrive whole.
#include "platform/file.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace cmdsql::platform {
namespace {

// Owns the handle and closes it on destruction; copying is deleted because two owners would close
// it twice. The size is the one measured at opening, and it stays the same if another program
// writes to the file later.
class WindowsFile final : public ReadableFile {
 public:
  WindowsFile(HANDLE handle, uint64_t size) : handle_(handle), size_(size) {}
  ~WindowsFile() override { CloseHandle(handle_); }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  uint64_t size() const override { return size_; }

  // Each ReadFile call names its own offset, so reads do not depend on the handle's file position.
  // On false, part of `out` may already be filled; a count of 0 succeeds without a read.
  bool read(uint64_t offset, std::size_t count, char* out) override {
    while (count > 0) {
      OVERLAPPED at{};
      // The 64-bit offset is split into halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      // Caps one request at 1 MiB (1u << 20), which also keeps a larger count within a DWORD.
      const DWORD wanted = count > 1u << 20 ? 1u << 20 : static_cast<DWORD>(count);
      DWORD got = 0;
      // Zero bytes means the end of the file; without that test the loop would never finish.
      if (!ReadFile(handle_, out, wanted, &got, &at) || got == 0) return false;
      out += got;
      offset += got;
      count -= got;
    }
    return true;
  }

 private:
  const HANDLE handle_;
  const uint64_t size_;
};

}  // namespace

std::optional<FileStamp> fileStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // The FILETIME count goes in undivided, in steps of 100 nanoseconds, so two writes within one
  // second can still give different stamps.
  stamp.modifiedSeconds = static_cast<int64_t>(
      (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

std::unique_ptr<ReadableFile> openReadableFile(const std::string& path, std::string& reason) {
  const std::wstring wide = widen(path);
  // CreateFileW refuses a folder with ERROR_ACCESS_DENIED when opened this way, which would read
  // as a permission problem, so folders are told apart first. When the attributes cannot be read,
  // the open below supplies the reason.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    reason = "a folder, not a file";
    return nullptr;
  }
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME) {
      reason = "no such file";
    } else if (error == ERROR_ACCESS_DENIED) {
      reason = "cannot be read: permission denied";
    } else if (error == ERROR_SHARING_VIOLATION) {
      reason = "cannot be read: another program holds it";
    } else {
      reason = "cannot be read: error " + std::to_string(error);
    }
    return nullptr;
  }
  LARGE_INTEGER size{};
  // Devices and pipes can open successfully too, but have no fixed size to read within. No
  // WindowsFile owns the handle yet, so it is closed here.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    reason = "not a regular file";
    return nullptr;
  }
  return std::make_unique<WindowsFile>(handle, static_cast<uint64_t>(size.QuadPart));
}

// In UTF-8 a backslash byte is never part of a longer character, so testing the last byte is
// enough.
std::string joinPath(const std::string& directory, const std::string& file) {
  return directory.ends_with('\\') ? directory + file : directory + "\\" + file;
}

}  // namespace cmdsql::platform
