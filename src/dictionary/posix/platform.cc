/*
 * Turns failed POSIX calls into empty optionals, so callers learn that a file or setting is not to
 * be had, but not why.
 */
#include "dictionary/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace cmdsql::dictionary {

std::optional<FileStamp> fileStamp(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                   static_cast<uint64_t>(info.st_size), info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

std::optional<std::string> readWholeFile(const std::string& path) {
  // Non-blocking, so that a FIFO without a writer does not hold the caller; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd == -1) return std::nullopt;
  struct stat info {};
  std::optional<std::string> bytes;
  // Checked on the open descriptor, so the type belongs to the very file that is read, even if the
  // path is replaced meanwhile.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    bytes.emplace();
    // The size only spares reallocations; the loop below reads until the end whatever it says.
    bytes->reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got == -1 && errno == EINTR) continue;
      // An error drops what was read so far, so a partial file is not returned; an empty file
      // gives an empty string, not none.
      if (got == -1) bytes.reset();
      if (got <= 0) break;
      bytes->append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return bytes;
}

std::optional<std::string> readSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

std::string joinPath(const std::string& directory, const std::string& file) {
  return directory.ends_with('/') ? directory + file : directory + "/" + file;
}

}  // namespace cmdsql::dictionary
