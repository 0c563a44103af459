// Writes dictionary files: an Access database with the one user table "命令表" and its columns
// 中文名称 and 英文名称, each Text or Memo.
//
// The file is what Access itself would open: a header page masked the way Access masks it (the
// database password included), a page of usage maps, the system catalog MSysObjects on page 2
// listing itself and "命令表", then the table definition of "命令表", the pages of its long
// (Memo) values and its data pages.  There are no indexes.  Jet 4 files (4096-byte pages) store
// text as UTF-16LE, compressed where every character fits one byte; Jet 3 files (2048-byte
// pages, code page 936) store it as GBK.
//
// A Memo value is kept in the row when it takes at most 64 bytes, on one page of long values
// when it fits one, and otherwise in a chain of such pages.
//
// The writer can also give a file the structures that files Access wrote and people edited for
// years have, so that readers are tested on them (WriteOptions below): rows moved to another page
// (in the catalog and in the table; the row's slot keeps a pointer to it), and a table definition
// that goes on over further pages (a table with more columns than one page describes).
#ifndef CMDSQL_DICTIONARY_JET_WRITER_H_
#define CMDSQL_DICTIONARY_JET_WRITER_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dictionary/access_header.h"
#include "dictionary/command_table.h"

namespace cmdsql::dictionary {

enum class ColumnKind { Text, Memo };

struct WriteOptions {
  uint8_t version = kJet4;                  // kJet3 or kJet4
  std::string password;                     // UTF-8; empty: no password
  double creationDate = 0;                  // days since 1899-12-30; 0: now
  ColumnKind keyKind = ColumnKind::Text;    // 中文名称
  ColumnKind valueKind = ColumnKind::Text;  // 英文名称

  // Records (by index) whose rows are moved to a later page of the table, their slots keeping
  // pointers to them, as when edited rows grew.
  std::set<std::size_t> movedRecords;
  // The catalog row of "命令表" moved to a second page of the catalog.
  bool moveCatalogEntry = false;
  // Text columns 备注1, 备注2, ... after the two, NULL in every row.  About 100 of them make the
  // table definition go on over a second page.
  std::size_t extraColumns = 0;
};

// The file's bytes for the records (UTF-8 texts, at most 255 characters each in a Text column,
// 65535 in a Memo column, in this order).  On failure returns false and sets `error` to a
// message that never holds the password; when the failure is that of one record, its index goes
// to `failedRecord` (if given).
bool buildDictionaryFile(const std::vector<DictionaryRecord>& records, const WriteOptions& options,
                         std::string& file, std::string& error,
                         std::size_t* failedRecord = nullptr);

}  // namespace cmdsql::dictionary

#endif  // CMDSQL_DICTIONARY_JET_WRITER_H_
