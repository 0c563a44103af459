/*
 * Reads regular files by offset through POSIX descriptors. openReadableFile opens first and checks
 * the open descriptor afterwards, then hands it with its size to a PosixFile, which owns it and
 * closes it when destroyed. fileStamp works from the path alone and opens nothing, so it needs no
 * read permission on the file itself.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace cmdsql::platform {
namespace {

class PosixFile final : public ReadableFile {
 public:
  PosixFile(int descriptor, uint64_t size) : descriptor_(descriptor), size_(size) {}
  ~PosixFile() override { ::close(descriptor_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  uint64_t size() const override { return size_; }

  // pread may deliver less than asked, so the loop goes on behind what arrived: 10 bytes wanted at
  // 100 with 4 delivered leaves 6 at 104. End of file (0) gives false, and `out` may then be
  // partly filled.
  bool read(uint64_t offset, std::size_t count, char* out) override {
    while (count > 0) {
      const ssize_t got = ::pread(descriptor_, out, count, static_cast<off_t>(offset));
      if (got == -1 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      offset += static_cast<uint64_t>(got);
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  const int descriptor_;
  const uint64_t size_;
};

// The system's reason in words of our own: strerror() speaks the host's language.
std::string errorWords(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied";
    case ELOOP:
      return "too many symbolic links";
    case ENAMETOOLONG:
      return "name too long";
    case EMFILE:
    case ENFILE:
      return "too many open files";
    case EIO:
      return "input/output error";
    default:
      return "error " + std::to_string(error);
  }
}

}  // namespace

std::optional<FileStamp> fileStamp(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link gets the stamp of its target.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                   static_cast<uint64_t>(info.st_size), info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

std::unique_ptr<ReadableFile> openReadableFile(const std::string& path, std::string& reason) {
  // Non-blocking, so that a FIFO without a writer does not hold the caller; it is refused below.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor == -1) {
    // Saved first, because the stat below may overwrite errno.
    const int error = errno;
    struct stat info {};
    if (error == ENOENT || error == ENOTDIR) {
      reason = "no such file";
    } else if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      reason = "a folder, not a file";
    } else {
      reason = "cannot be read: " + errorWords(error);
    }
    return nullptr;
  }
  struct stat info {};
  // Asking the descriptor, not the path, ties type and size to the file that will be read, even if
  // the path is replaced meanwhile. A folder opens read-only without error, so it is caught here
  // too.
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
    ::close(descriptor);
    return nullptr;
  }
  return std::make_unique<PosixFile>(descriptor, static_cast<uint64_t>(info.st_size));
}

std::string joinPath(const std::string& directory, const std::string& file) {
  // An empty `directory` gives "/" + file, a path from the root.
  return directory.ends_with('/') ? directory + file : directory + "/" + file;
}

}  // namespace cmdsql::platform
