// The dictionary files on Linux, read through libmdb (db/posix/dictionary_file.h).
#include <sys/stat.h>

#include "db/dictionary_reader.h"
#include "db/posix/charset.h"
#include "db/posix/dictionary_file.h"

namespace cmdsql::db {

std::optional<FileStamp> dictionaryFileStamp(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                   static_cast<uint64_t>(info.st_size), info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

std::optional<DictionaryContents> readDictionaryContents(const std::string& path,
                                                         std::string_view password) {
  const std::optional<AccessHeader> header = readDictionaryHeader(path);
  if (!header || !dictionaryPasswordOpens(*header, password)) return std::nullopt;
  const auto records = readDictionaryRecords(path, *header);
  if (!records) return std::nullopt;
  DictionaryContents contents{*header, {}};
  for (const DictionaryRecord& record : *records) {
    const auto key = convertCharset(record.chineseName, "UTF-8", "GBK");
    const auto value = convertCharset(record.englishName, "UTF-8", "GBK");
    // A text without a GBK form can neither be asked for nor handed out; it is left out.
    if (key && value && !key->empty()) contents.names.emplace(*key, *value);
  }
  return contents;
}

}  // namespace cmdsql::db
