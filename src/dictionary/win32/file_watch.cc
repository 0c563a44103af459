// File watches on Windows: a change notification of the file's folder, tested with a zero wait.
// The notification does not name the file, so any change in the folder counts.
#include <windows.h>

#include "dictionary/platform.h"
#include "dictionary/win32/wide.h"

namespace cmdsql::db {
namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

class FolderNotification final : public FileWatch {
 public:
  explicit FolderNotification(HANDLE handle) : handle_(handle) {}
  ~FolderNotification() override { FindCloseChangeNotification(handle_); }
  FolderNotification(const FolderNotification&) = delete;
  FolderNotification& operator=(const FolderNotification&) = delete;

  bool fileMayHaveChanged() override {
    if (ended_) return true;
    switch (WaitForSingleObject(handle_, 0)) {
      case WAIT_TIMEOUT:
        return false;
      case WAIT_OBJECT_0:
        // Asked for the next change before the caller looks at the file, so that a change
        // after that look is reported by the next call.
        if (!FindNextChangeNotification(handle_)) ended_ = true;
        return true;
      default:
        ended_ = true;
        return true;
    }
  }

 private:
  const HANDLE handle_;
  bool ended_ = false;
};

// The folder part of `path`: "." for a bare name, the root for a file in it, the drive for a
// drive-relative name ("D:名.mdb").
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  }
  const bool root = slash == 0 || (slash == 2 && path[1] == ':');
  return path.substr(0, root ? slash + 1 : slash);
}

}  // namespace

std::unique_ptr<FileWatch> watchFile(const std::string& path) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return nullptr;
  const HANDLE handle =
      FindFirstChangeNotificationW(widen(folderOf(path)).c_str(), FALSE, kChanges);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<FolderNotification>(handle);
}

}  // namespace cmdsql::db
