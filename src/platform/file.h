// Files as the library reads them: a file's stamp, and reading a file by pieces at given offsets,
// so that a large file costs only what is read of it.  Paths are UTF-8 on both platforms.
#ifndef CMDSQL_PLATFORM_FILE_H_
#define CMDSQL_PLATFORM_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cmdsql::platform {

// What tells one state of a file from another without reading it: equal stamps, same file
// unchanged.  The fields a platform does not know stay 0.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at `path`; none when there is none.
std::optional<FileStamp> fileStamp(const std::string& path);

// A regular file open for reading.  Reads never block on a FIFO or device: those are refused
// when the file is opened.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // The file's size when it was opened.
  virtual uint64_t size() const = 0;
  // `count` bytes from `offset` into `out`; false when they cannot all be read.
  virtual bool read(uint64_t offset, std::size_t count, char* out) = 0;
};

// The file at `path` open for reading; none, with the reason in `reason` ("no such file",
// "a folder, not a file", "not a regular file", or "cannot be read: " and the system's words),
// when it cannot be opened.
std::unique_ptr<ReadableFile> openReadableFile(const std::string& path, std::string& reason);

// `directory` and `file` joined by the platform's separator.
std::string joinPath(const std::string& directory, const std::string& file);

}  // namespace cmdsql::platform

#endif  // CMDSQL_PLATFORM_FILE_H_
