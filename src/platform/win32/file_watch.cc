// File watches on Windows: a request for the changes of the file's folder (ReadDirectoryChangesW)
// kept pending.  The system completes it when something in the folder changes, and whether it
// has completed is read from the request itself, without a system call; a change notification
// handle (FindFirstChangeNotification) would need a wait, a system call, on every look, and
// under Wine a round trip to its server.  The changes are not taken apart by name: any change
// in the folder counts, and the file's stamp then tells.
#include <windows.h>

#include "platform/file_watch.h"
#include "platform/win32/wide.h"

namespace cmdsql::platform {
namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

class FolderChanges final : public FileWatch {
 public:
  FolderChanges(HANDLE folder, HANDLE event) : folder_(folder), event_(event) {}
  ~FolderChanges() override {
    // The system writes into the request and its buffer until it has finished with it.
    if (pending_ && !HasOverlappedIoCompleted(&request_)) {
      CancelIoEx(folder_, &request_);
      DWORD bytes = 0;
      GetOverlappedResult(folder_, &request_, &bytes, TRUE);
    }
    CloseHandle(folder_);
    CloseHandle(event_);
  }
  FolderChanges(const FolderChanges&) = delete;
  FolderChanges& operator=(const FolderChanges&) = delete;

  // Asks for the next changes; false when the folder can no longer be watched.
  bool ask() {
    request_ = OVERLAPPED{};
    request_.hEvent = event_;
    ResetEvent(event_);
    pending_ = ReadDirectoryChangesW(folder_, changes_, sizeof changes_, FALSE, kChanges, nullptr,
                                     &request_, nullptr) != 0;
    return pending_;
  }

  bool fileMayHaveChanged() override {
    if (!pending_) return true;
    if (!HasOverlappedIoCompleted(&request_)) return false;
    // Changes, too many to list, or the folder gone: all say to look.  The next changes are
    // asked for before the caller looks at the file, so that a change after that look is
    // reported by the next call.
    DWORD bytes = 0;
    GetOverlappedResult(folder_, &request_, &bytes, FALSE);
    ask();
    return true;
  }

 private:
  const HANDLE folder_;
  const HANDLE event_;
  OVERLAPPED request_{};
  bool pending_ = false;
  alignas(DWORD) char changes_[4096];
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
  const HANDLE folder =
      CreateFileW(widen(folderOf(path)).c_str(), FILE_LIST_DIRECTORY,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return nullptr;
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    CloseHandle(folder);
    return nullptr;
  }
  auto watch = std::make_unique<FolderChanges>(folder, event);
  if (!watch->ask()) return nullptr;
  return watch;
}

}  // namespace cmdsql::platform
