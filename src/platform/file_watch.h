// Watching a file for changes without looking at it.  Asking a watch costs a look at memory
// (Windows: the system completes a pending request) or one non-blocking check of a descriptor
// (Linux), never a look at the file; a change that was made before the question is always seen.
#ifndef CMDSQL_PLATFORM_FILE_WATCH_H_
#define CMDSQL_PLATFORM_FILE_WATCH_H_

#include <memory>
#include <string>

namespace cmdsql::platform {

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

}  // namespace cmdsql::platform

#endif  // CMDSQL_PLATFORM_FILE_WATCH_H_
