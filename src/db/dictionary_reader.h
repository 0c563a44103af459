// What the dictionary component needs of the platform: the state of a file, the password check
// and the table read into GBK texts.  Linux reads the file with libmdb (posix/), the Windows DLL
// with a Jet page reader of its own (win32/).
#ifndef CMDSQL_DB_DICTIONARY_READER_H_
#define CMDSQL_DB_DICTIONARY_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/access_header.h"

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

// GBK 中文名称 -> GBK 英文名称; the first record of a key only, keys never empty.
using DictionaryNames = std::unordered_map<std::string, std::string>;

struct DictionaryContents {
  AccessHeader header;
  DictionaryNames names;
};

// The stamp of the regular file at `path`; none when there is none.
std::optional<FileStamp> dictionaryFileStamp(const std::string& path);

// True when `password` (UTF-8) opens a file with this header: it equals the stored password, or
// the file has none.
bool dictionaryPasswordOpens(const AccessHeader& header, std::string_view password);

// The header and the table "命令表" of the file, when `password` opens it and the file is an
// Access file the reader reads; none otherwise.
std::optional<DictionaryContents> readDictionaryContents(const std::string& path,
                                                         std::string_view password);

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_DICTIONARY_READER_H_
