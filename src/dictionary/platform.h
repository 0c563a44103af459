// What the dictionary needs of the platform: reading files, telling whether a file changed, and
// reading settings.  Paths and settings are UTF-8 on both platforms.
//
// A file stamp costs a look at the file (a path lookup in the system) each time; a file watch
// says whether there is anything to look at, at the cost of a non-blocking check of a handle
// (Linux) or of a look at memory (Windows).
#ifndef CMDSQL_DICTIONARY_PLATFORM_H_
#define CMDSQL_DICTIONARY_PLATFORM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cmdsql::dictionary {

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

// A watch on the folder of a file: on Linux an inotify watch (a file created, written, moved in or
// out, deleted, or its attributes changed), on Windows a pending request for the folder's changes
// (names, attributes, sizes, write times of its files).
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // False when nothing has happened to the file since the watch was set up or since the last call
  // that gave true.  True when something may have: the file's stamp then tells whether it really
  // changed.  A watch that stopped working (its folder removed or moved, events lost) gives true
  // from then on.  Never blocks.
  virtual bool fileMayHaveChanged() = 0;
};

// A watch on the file at `path`, which need not exist yet (its folder must); none when the
// platform cannot set one up.
std::unique_ptr<FileWatch> watchFile(const std::string& path);

// The whole regular file at `path`; none when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// The value of the setting (environment variable) `name`; none when it is not set.
std::optional<std::string> readSetting(const char* name);

// `directory` and `file` joined by the platform's separator.
std::string joinPath(const std::string& directory, const std::string& file);

}  // namespace cmdsql::dictionary

#endif  // CMDSQL_DICTIONARY_PLATFORM_H_
