// A table of a Jet file: its definition, its rows taken apart into column values, and the text
// of its Text and Memo values as the file stores it.
#ifndef CMDSQL_DICTIONARY_JET_TABLE_H_
#define CMDSQL_DICTIONARY_JET_TABLE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/jet_pages.h"

namespace cmdsql::dictionary::jet {

struct Column {
  std::string storedName;  // as the file stores it (see storedText)
  uint8_t type = 0;
  std::size_t number = 0;    // bit in the row's null mask
  std::size_t varIndex = 0;  // slot in the row's table of variable-column offsets
  std::size_t fixedOffset = 0;
  std::size_t length = 0;
  bool fixed = false;
  uint8_t precision = 0;  // Numeric columns
  uint8_t scale = 0;
};

struct TableDefinition {
  uint32_t page = 0;
  std::vector<Column> columns;  // by column number
  RowPointer usageMap;
  uint32_t rowCount = 0;  // what the definition says the table holds
};

// A row taken apart: the stored bytes of each column, nullopt for NULL or a column the row
// does not have.
using RowValues = std::vector<std::optional<std::string_view>>;

// A text as the file stores it: UTF-16LE for Jet 4 (expanded when stored compressed), bytes in
// the file's code page for Jet 3.
struct StoredText {
  bool utf16 = false;
  std::string bytes;
};

class Table {
 public:
  // The table whose definition starts on page `page`; nullopt, with `error` set, when the
  // definition is damaged.
  static std::optional<Table> read(const Pages& pages, uint32_t page, std::string& error);

  const TableDefinition& definition() const { return definition_; }
  bool jet4() const { return pages_.format().jet4; }

  // Calls `use` with every row, in the order of the mapped pages and their slots, a moved row
  // where its slot is, until it returns false.  False, with `error` set naming the page, when a
  // page or row is damaged: a page of the usage map that is not a data page of the table, a row
  // outside its page, a moved row not found where its pointer leads, or a number of rows other
  // than the definition's.  A walk that `use` stopped is not a failure.
  bool forEachRow(const std::function<bool(const RowValues&)>& use, std::string& error) const;

  // The text of a Text or Memo value of this file as stored (a Memo value is followed to the
  // pages that hold it); nullopt when it is damaged.
  std::optional<StoredText> text(const Column& column, std::string_view value) const;

 private:
  Table(const Pages& pages, TableDefinition definition)
      : pages_(pages), definition_(std::move(definition)) {}

  std::optional<RowValues> takeApart(std::string_view row) const;
  std::optional<std::string> memoBytes(std::string_view field) const;

  const Pages& pages_;
  TableDefinition definition_;
};

// A stored Text value or name as text: Jet 4 bytes that start FF FE are compressed.
std::optional<StoredText> storedText(std::string_view bytes, bool jet4);

}  // namespace cmdsql::dictionary::jet

#endif  // CMDSQL_DICTIONARY_JET_TABLE_H_
