// What the dictionary needs of the platform: reading files, telling whether a file changed, and
// reading settings.  Paths and settings are UTF-8 on both platforms.
#ifndef CMDSQL_DICTIONARY_PLATFORM_H_
#define CMDSQL_DICTIONARY_PLATFORM_H_

#include <cstdint>
#include <optional>
#include <string>

namespace cmdsql::db {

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

// The whole regular file at `path`; none when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// The value of the setting (environment variable) `name`; none when it is not set.
std::optional<std::string> readSetting(const char* name);

// `directory` and `file` joined by the platform's separator.
std::string joinPath(const std::string& directory, const std::string& file);

}  // namespace cmdsql::db

#endif  // CMDSQL_DICTIONARY_PLATFORM_H_
