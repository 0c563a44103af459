// The database component of the command dictionary.
//
// The dictionary is an Access database file (Jet 3 or Jet 4, see dictionary/access_file.h) with
// table "命令表" and the Text or Memo columns 中文名称 (the key, for instance "数学_绝对值()") and
// 英文名称 (the SQL function with its argument list, for instance "ABS(X)").  The component answers
// one kind of query: the 英文名称 of the record whose 中文名称 equals a given value.  The value is
// compared as a value, byte for byte; it never becomes part of any query text.
//
// Opening reads the whole table once into memory; a query is then a hash lookup.  Opening the
// open dictionary again does nothing unless the path is another one, the file's size or
// modification time changed or the code page setting did, in which case it is read again; the
// password is checked at every open.  A file protected with a database password opens only with
// that password; a file without one opens with any.  A failed open closes the dictionary and is
// not tried again (the same reason is given at once) until the file, the password or the code
// page setting changes: a large file that is not a dictionary is not read on every command.
//
// An open does not look at the file while a watch on its folder (platform/file_watch.h) reports
// nothing: a write in place, a rename over it, a delete and re-create are noticed at the next
// open.  A change that the folder's watch cannot see (a folder above it renamed, a link on the
// way changed) is noticed within a second.  Where no watch can be set up, every open looks at
// the file's stamp.
//
// Texts passed in and handed out are GBK; the password is UTF-8 (it comes from a setting).  A
// text of the table that has no GBK form (or does not read in the file's code page) makes the
// open fail: a dictionary is read whole or not at all.
// Where a key appears more than once, its first record in the table counts.  A NULL 英文名称
// reads as the empty text.  No operation throws: running out of memory is a failed open, a failed
// query (0) or an empty read.
//
// The component keeps its own state (the open dictionary and the record sets it handed out),
// separate from the library state, as an external database engine would.
#ifndef CMDSQL_DICTIONARY_DICTIONARY_H_
#define CMDSQL_DICTIONARY_DICTIONARY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cmdsql::dictionary {

// A record set of the dictionary; 0 means none.
using DictionaryRecordSet = int32_t;

// True when the dictionary file at `path` is open and can be queried.  False when the file is
// missing, is not an Access file the component reads, has no table "命令表" with the two columns,
// or is protected with a password other than `password`.
bool openDictionary(const std::string& path, std::string_view password);

// A record set holding the records whose 中文名称 is `chineseName` (none or one), placed before
// its first record; 0 when no dictionary is open.
DictionaryRecordSet queryDictionary(std::string_view chineseName);

// The SQL function name for a function name as statements write it (a 中文名称 without its
// "()"): the 英文名称 of the key `name` + "()", cut before its first "(" (the whole value without
// one).  None when no dictionary is open, the key is not held, or its 英文名称 is empty.  The text
// is looked up where it stands and nothing is copied; the view stays valid until the next open or
// close of the dictionary.
std::optional<std::string_view> functionSqlName(std::string_view name);

// Makes the first record current; false when the record set is empty or unknown.
bool moveToFirstRecord(DictionaryRecordSet recordSet);

// Column `column` (counted from 1: 1 is 英文名称) of the current record as text; the empty text
// when there is no current record or no such column.
std::string readDictionaryColumn(DictionaryRecordSet recordSet, int column);

// Releases the record set; an unknown handle or 0 is ignored.
void closeDictionaryRecordSet(DictionaryRecordSet recordSet);

// Why the last open failed, as GBK text that names the file: "PATH: " and the reason, such as
// "no such file", "cannot be read: permission denied", "wrong password", "not an Access database
// file", a damaged page ("page 6 of the usage map of the table on page 4 is not a data page of
// that table") or "the command table has no rows".  The empty text after an open that succeeded.
const std::string& dictionaryOpenFailure();

// Closes the dictionary, forgets a failed open and releases every record set.
void closeDictionary();

}  // namespace cmdsql::dictionary

#endif  // CMDSQL_DICTIONARY_DICTIONARY_H_
