// Reading the table "命令表" of a dictionary file through libmdb, for the dictionary component
// and the cmdsql-dict program.
//
// libmdb reads the pages but does not check database passwords, so the header is read and the
// password checked here before libmdb sees the file.  Texts come out as UTF-8, whatever the
// MDBICONV environment variable says; Jet 3 text is read in the code page the header names (936
// for Simplified Chinese) unless MDB_JET3_CHARSET names another.
#ifndef CMDSQL_DB_POSIX_DICTIONARY_FILE_H_
#define CMDSQL_DB_POSIX_DICTIONARY_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/access_header.h"

namespace cmdsql::db {

struct DictionaryRecord {
  std::string chineseName;  // 中文名称, UTF-8; NULL reads as empty
  std::string englishName;  // 英文名称, UTF-8; NULL reads as empty
};

// The header of the file at `path`; nullopt when it cannot be read or is no Access header.
std::optional<AccessHeader> readDictionaryHeader(const std::string& path);

// True when a file with this header opens with the UTF-8 `password`.
bool dictionaryPasswordOpens(const AccessHeader& header, std::string_view password);

// The records of "命令表" in table order; nullopt when libmdb cannot read the file or it has no
// table "命令表" with the columns 中文名称 and 英文名称.  The password is not checked here.
std::optional<std::vector<DictionaryRecord>> readDictionaryRecords(const std::string& path,
                                                                   const AccessHeader& header);

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_POSIX_DICTIONARY_FILE_H_
