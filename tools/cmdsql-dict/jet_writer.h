// Writes dictionary files: an Access database with the one user table "命令表" and its text
// columns 中文名称 and 英文名称.
//
// The file is what Access itself would open: a header page masked the way Access masks it (the
// database password included), a page of usage maps, the system catalog MSysObjects on page 2
// listing itself and "命令表", then the table definition of "命令表" and its data pages.  There
// are no indexes.  Jet 4 files (4096-byte pages) store text as UTF-16LE, compressed where every
// character fits one byte; Jet 3 files (2048-byte pages, code page 936) store it as GBK.
#ifndef CMDSQL_TOOLS_CMDSQL_DICT_JET_WRITER_H_
#define CMDSQL_TOOLS_CMDSQL_DICT_JET_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/access_header.h"
#include "dictionary/command_table.h"

namespace cmdsql::dict {

struct WriteOptions {
  uint8_t version = db::kJet4;  // db::kJet3 or db::kJet4
  std::string password;         // UTF-8; empty: no password
  double creationDate = 0;      // days since 1899-12-30; 0: now
};

// The file's bytes for the records (UTF-8 texts, at most 255 characters each, in this order).
// On failure returns false and sets `error` to a message that never holds the password.
bool buildDictionaryFile(const std::vector<db::DictionaryRecord>& records,
                         const WriteOptions& options, std::string& file, std::string& error);

}  // namespace cmdsql::dict

#endif  // CMDSQL_TOOLS_CMDSQL_DICT_JET_WRITER_H_
