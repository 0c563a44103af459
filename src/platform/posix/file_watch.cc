// File watches on Linux: one inotify instance per watch, watching the file's folder, read
// without blocking and only when it has something to say.
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_watch.h"

namespace cmdsql::platform {
namespace {

// Whatever can make the file at the path another one, or change its content or stamp.  A write
// by a program that keeps the file open is seen as it happens, not only when the file is closed.
constexpr uint32_t kFileEvents =
    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE;
// The folder itself gone or moved: the path no longer leads to what is watched.
constexpr uint32_t kWatchEnded = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

class InotifyWatch final : public FileWatch {
 public:
  InotifyWatch(int descriptor, std::string name)
      : descriptor_(descriptor), name_(std::move(name)) {}
  ~InotifyWatch() override { ::close(descriptor_); }
  InotifyWatch(const InotifyWatch&) = delete;
  InotifyWatch& operator=(const InotifyWatch&) = delete;

  bool fileMayHaveChanged() override {
    // Asking how much there is to read is the cheapest look at the descriptor; most of the time
    // there is nothing.
    int waiting = 0;
    if (!ended_ && ioctl(descriptor_, FIONREAD, &waiting) == 0 && waiting == 0) return false;
    bool changed = false;
    while (!ended_) {
      alignas(inotify_event) char buffer[4096];
      const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
      if (got == -1 && errno == EINTR) continue;
      if (got == -1 && errno == EAGAIN) break;  // nothing more to say
      if (got <= 0) {
        ended_ = true;
        break;
      }
      for (const char* at = buffer; at < buffer + got;) {
        inotify_event event;
        std::memcpy(&event, at, sizeof event);
        const char* name = at + sizeof event;
        if ((event.mask & kWatchEnded) != 0) ended_ = true;
        // Events of other files in the folder say nothing about this one; lost events might.
        if ((event.mask & IN_Q_OVERFLOW) != 0 || (event.len > 0 && name_ == name)) changed = true;
        at += sizeof event + event.len;
      }
    }
    return changed || ended_;
  }

 private:
  const int descriptor_;
  const std::string name_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<FileWatch> watchFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return nullptr;
  const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor == -1) return nullptr;
  if (inotify_add_watch(descriptor, folder.c_str(), kFileEvents | kWatchEnded | IN_ONLYDIR) == -1) {
    ::close(descriptor);
    return nullptr;
  }
  return std::make_unique<InotifyWatch>(descriptor, std::move(name));
}

}  // namespace cmdsql::platform
