#include "db/win32/jet_table.h"

#include <algorithm>
#include <map>

#include "text/text.h"

namespace cmdsql::db {
namespace {

// Where the two formats keep what the reader needs.
struct Format {
  std::size_t pageSize;
  std::size_t rowCountOffset;    // data page: number of rows, followed by the row offsets
  std::size_t numVarColsOffset;  // table definition
  std::size_t numColsOffset;
  std::size_t numRealIndexesOffset;
  std::size_t columnsStart;  // first column entry, after the real index entries
  std::size_t realIndexEntrySize;
  std::size_t columnEntrySize;
  std::size_t columnNumberOffset;  // within a column entry
  std::size_t columnVarOffset;
  std::size_t columnFlagsOffset;
  std::size_t columnFixedOffset;
  std::size_t columnSizeOffset;
  bool jet4;
};

constexpr Format kJet3Format{2048, 0x08, 23, 25, 31, 43, 8, 18, 1, 3, 13, 14, 16, false};
constexpr Format kJet4Format{4096, 0x0c, 43, 45, 51, 63, 12, 25, 5, 7, 15, 21, 23, true};

constexpr uint8_t kDataPage = 0x01;
constexpr uint8_t kTableDefinitionPage = 0x02;
constexpr uint32_t kCatalogPage = 2;
constexpr uint16_t kRowOffsetMask = 0x1fff;
constexpr uint16_t kRowDeleted = 0x8000;
constexpr uint16_t kRowMoved = 0x4000;
constexpr uint8_t kColumnFixed = 0x01;
constexpr uint8_t kTypeInteger = 0x03;
constexpr uint8_t kTypeLong = 0x04;
constexpr uint8_t kTypeText = 0x0a;
constexpr int16_t kCatalogTypeTable = 1;

struct Column {
  std::string name;  // converted
  uint8_t type = 0;
  std::size_t number = 0;    // position in the null mask
  std::size_t varIndex = 0;  // position among the variable-length columns
  std::size_t fixedOffset = 0;
  std::size_t size = 0;
  bool fixed = false;
};

// One row taken apart: each column's bytes, or nullopt for NULL or a column the row lacks.
using Row = std::vector<std::optional<std::string_view>>;

uint32_t readUint(std::string_view bytes, std::size_t offset, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return value;
}

class JetReader {
 public:
  JetReader(std::string_view file, const Format& format, const JetTextConverter& convert)
      : file_(file), format_(format), convert_(convert) {}

  std::optional<std::string_view> page(uint32_t number) const {
    const std::size_t start = static_cast<std::size_t>(number) * format_.pageSize;
    if (number == 0 || start + format_.pageSize > file_.size()) return std::nullopt;
    return file_.substr(start, format_.pageSize);
  }

  // The table definition on page `number`.  A definition continued on further pages (a table
  // with very many columns or indexes) is not read.
  std::optional<std::string_view> definition(uint32_t number) const {
    const auto bytes = page(number);
    if (!bytes || static_cast<uint8_t>((*bytes)[0]) != kTableDefinitionPage ||
        readUint(*bytes, 4, 4) != 0) {
      return std::nullopt;
    }
    return bytes;
  }

  std::optional<std::vector<Column>> columns(std::string_view definition) const {
    if (definition.size() < format_.columnsStart) return std::nullopt;
    const std::size_t count = readUint(definition, format_.numColsOffset, 2);
    const std::size_t realIndexes = readUint(definition, format_.numRealIndexesOffset, 4);
    std::size_t at = format_.columnsStart + realIndexes * format_.realIndexEntrySize;
    std::vector<Column> result(count);
    for (Column& column : result) {
      if (at + format_.columnEntrySize > definition.size()) return std::nullopt;
      const std::string_view entry = definition.substr(at, format_.columnEntrySize);
      column.type = static_cast<uint8_t>(entry[0]);
      column.number = readUint(entry, format_.columnNumberOffset, 2);
      column.varIndex = readUint(entry, format_.columnVarOffset, 2);
      column.fixed = (static_cast<uint8_t>(entry[format_.columnFlagsOffset]) & kColumnFixed) != 0;
      column.fixedOffset = readUint(entry, format_.columnFixedOffset, 2);
      column.size = readUint(entry, format_.columnSizeOffset, 2);
      at += format_.columnEntrySize;
    }
    for (Column& column : result) {
      const int lengthSize = format_.jet4 ? 2 : 1;
      if (at + static_cast<std::size_t>(lengthSize) > definition.size()) return std::nullopt;
      const std::size_t length = readUint(definition, at, lengthSize);
      at += static_cast<std::size_t>(lengthSize);
      if (at + length > definition.size()) return std::nullopt;
      const auto name = text(definition.substr(at, length));
      if (!name) return std::nullopt;
      column.name = *name;
      at += length;
    }
    // Rows list their fixed-length columns in column-number order.
    std::stable_sort(result.begin(), result.end(),
                     [](const Column& a, const Column& b) { return a.number < b.number; });
    return result;
  }

  // Every row of the table defined on page `definitionPage`, in file order.
  template <typename Use>
  bool forEachRow(uint32_t definitionPage, const std::vector<Column>& columns, Use use) const {
    const std::size_t pages = file_.size() / format_.pageSize;
    for (uint32_t number = 1; number < pages; ++number) {
      const std::string_view data = *page(number);
      if (static_cast<uint8_t>(data[0]) != kDataPage || readUint(data, 4, 4) != definitionPage) {
        continue;
      }
      const std::size_t rows = readUint(data, format_.rowCountOffset, 2);
      for (std::size_t row = 0; row < rows; ++row) {
        const auto bytes = rowBytes(data, row);
        if (!bytes) return false;
        if (bytes->empty()) continue;  // deleted
        const auto taken = crackRow(*bytes, columns);
        if (!taken || !use(*taken)) return false;
      }
    }
    return true;
  }

  // A text value of the file converted.
  std::optional<std::string> text(std::string_view stored) const {
    JetText value{format_.jet4, std::string()};
    if (!format_.jet4) {
      value.bytes = stored;
    } else if (stored.size() >= 2 && static_cast<uint8_t>(stored[0]) == 0xff &&
               static_cast<uint8_t>(stored[1]) == 0xfe) {
      // Compressed: one byte per character, a zero byte switching to and from two bytes.
      bool compressed = true;
      for (std::size_t i = 2; i < stored.size();) {
        if (stored[i] == '\0') {
          compressed = !compressed;
          ++i;
        } else if (compressed) {
          value.bytes += stored[i++];
          value.bytes += '\0';
        } else if (i + 1 < stored.size()) {
          value.bytes.append(stored.substr(i, 2));
          i += 2;
        } else {
          break;
        }
      }
    } else {
      value.bytes = stored.substr(0, stored.size() & ~std::size_t{1});
    }
    return convert_(value);
  }

  // The value of a text column.
  std::optional<std::string> textValue(std::optional<std::string_view> bytes) const {
    return bytes ? text(*bytes) : std::string();
  }

 private:
  // The bytes of row `row` of a data page; empty for a deleted row.  nullopt when the page is
  // damaged, or the row was moved to another page (which rewritten rows can be; not read).
  std::optional<std::string_view> rowBytes(std::string_view data, std::size_t row) const {
    const std::size_t table = format_.rowCountOffset + 2;
    if (table + row * 2 + 2 > data.size()) return std::nullopt;
    const uint16_t entry = static_cast<uint16_t>(readUint(data, table + row * 2, 2));
    if (entry & kRowDeleted) return std::string_view();
    if (entry & kRowMoved) return std::nullopt;
    const std::size_t start = entry & kRowOffsetMask;
    const std::size_t end =
        row == 0 ? data.size() : readUint(data, table + row * 2 - 2, 2) & kRowOffsetMask;
    if (start >= end || end > data.size()) return std::nullopt;
    return data.substr(start, end - start);
  }

  std::optional<Row> crackRow(std::string_view row, const std::vector<Column>& columns) const {
    const std::size_t countSize = format_.jet4 ? 2 : 1;
    if (row.size() < countSize + 1) return std::nullopt;
    const std::size_t rowColumns = readUint(row, 0, static_cast<int>(countSize));
    const std::size_t maskSize = (rowColumns + 7) / 8;
    if (maskSize + countSize + 1 > row.size()) return std::nullopt;
    const std::string_view mask = row.substr(row.size() - maskSize);
    const bool variable = std::any_of(columns.begin(), columns.end(),
                                      [](const Column& column) { return !column.fixed; });
    const auto offsets = variable ? varOffsets(row, maskSize) : std::vector<std::size_t>();
    if (!offsets) return std::nullopt;
    const std::size_t rowVarColumns = offsets->empty() ? 0 : offsets->size() - 1;
    const std::size_t rowFixedColumns =
        rowColumns >= rowVarColumns ? rowColumns - rowVarColumns : 0;

    Row values(columns.size());
    std::size_t fixedFound = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& column = columns[i];
      const std::size_t byte = column.number / 8;
      const bool present =
          byte < mask.size() && (static_cast<uint8_t>(mask[byte]) >> (column.number % 8)) & 1;
      if (column.fixed) {
        if (fixedFound >= rowFixedColumns) continue;
        ++fixedFound;
        const std::size_t start = countSize + column.fixedOffset;
        if (!present) continue;
        if (start + column.size > row.size()) return std::nullopt;
        values[i] = row.substr(start, column.size);
      } else if (column.varIndex < rowVarColumns && present) {
        const std::size_t start = (*offsets)[column.varIndex];
        const std::size_t end = (*offsets)[column.varIndex + 1];
        if (start > end || end > row.size()) return std::nullopt;
        values[i] = row.substr(start, end - start);
      }
    }
    return values;
  }

  // The offsets of the variable-length columns within the row, one more than there are columns
  // (the last is the end of the variable data); empty when the row has none.
  std::optional<std::vector<std::size_t>> varOffsets(std::string_view row,
                                                     std::size_t maskSize) const {
    std::vector<std::size_t> offsets;
    const std::size_t last = row.size() - 1;  // the row's last byte
    if (format_.jet4) {
      if (last < maskSize + 2) return std::nullopt;
      const std::size_t count = readUint(row, last - maskSize - 1, 2);
      for (std::size_t i = 0; i <= count; ++i) {
        const std::size_t at = last - maskSize - 3 - i * 2;
        if (at > last) return std::nullopt;  // wrapped below the row's start
        offsets.push_back(readUint(row, at, 2));
      }
      return offsets;
    }
    // Jet 3: one byte per offset.  Rows longer than 256 bytes add a table of "jumps" of 256
    // to the offsets; they are not read.
    if (row.size() > 256) return std::nullopt;
    const std::size_t count = static_cast<uint8_t>(row[last - maskSize]);
    if (last < maskSize + 1 + count + 1) return std::nullopt;
    const std::size_t pointer = last - maskSize - 1;
    for (std::size_t i = 0; i <= count; ++i) {
      offsets.push_back(static_cast<uint8_t>(row[pointer - i]));
    }
    return offsets;
  }

  std::string_view file_;
  const Format& format_;
  const JetTextConverter& convert_;
};

const Column* findColumn(const std::vector<Column>& columns, std::string_view name) {
  for (const Column& column : columns) {
    if (compareTextNoCase(column.name, name) == 0) return &column;
  }
  return nullptr;
}

std::size_t indexOf(const std::vector<Column>& columns, const Column* column) {
  return static_cast<std::size_t>(column - columns.data());
}

// The definition page of the user table called `table`, from the catalog; 0 when there is none.
std::optional<uint32_t> findTable(const JetReader& reader, std::string_view table) {
  const auto catalog = reader.definition(kCatalogPage);
  if (!catalog) return std::nullopt;
  const auto columns = reader.columns(*catalog);
  if (!columns) return std::nullopt;
  const Column* id = findColumn(*columns, "Id");
  const Column* name = findColumn(*columns, "Name");
  const Column* type = findColumn(*columns, "Type");
  if (id == nullptr || name == nullptr || type == nullptr || id->type != kTypeLong ||
      name->type != kTypeText || type->type != kTypeInteger) {
    return std::nullopt;
  }
  uint32_t found = 0;
  const bool read = reader.forEachRow(kCatalogPage, *columns, [&](const Row& row) {
    const auto& idValue = row[indexOf(*columns, id)];
    const auto& nameValue = row[indexOf(*columns, name)];
    const auto& typeValue = row[indexOf(*columns, type)];
    if (!idValue || !nameValue || !typeValue) return true;
    if (static_cast<int16_t>(readUint(*typeValue, 0, 2)) != kCatalogTypeTable) return true;
    const auto rowName = reader.text(*nameValue);
    // A name that does not convert is not the one asked for.
    if (found == 0 && rowName && compareTextNoCase(*rowName, table) == 0) {
      found = readUint(*idValue, 0, 4) & 0x00ffffff;
    }
    return true;
  });
  if (!read) return std::nullopt;
  return found;
}

}  // namespace

std::optional<std::vector<std::vector<std::string>>> readJetTextColumns(
    std::string_view file, const AccessHeader& header, std::string_view table,
    const std::vector<std::string>& columns, const JetTextConverter& convert) {
  if (header.databaseKey != 0 || (header.version != kJet3 && header.version != kJet4)) {
    return std::nullopt;
  }
  const JetReader reader(file, header.version == kJet3 ? kJet3Format : kJet4Format, convert);
  const auto definitionPage = findTable(reader, table);
  if (!definitionPage || *definitionPage == 0) return std::nullopt;
  const auto definition = reader.definition(*definitionPage);
  if (!definition) return std::nullopt;
  const auto tableColumns = reader.columns(*definition);
  if (!tableColumns) return std::nullopt;

  std::vector<const Column*> wanted;
  for (const std::string& name : columns) {
    const Column* column = findColumn(*tableColumns, name);
    if (column == nullptr || column->type != kTypeText) {
      return std::nullopt;
    }
    wanted.push_back(column);
  }
  std::vector<std::vector<std::string>> rows;
  const bool read = reader.forEachRow(*definitionPage, *tableColumns, [&](const Row& row) {
    std::vector<std::string> values;
    for (const Column* column : wanted) {
      auto value = reader.textValue(row[indexOf(*tableColumns, column)]);
      if (!value) return false;
      values.push_back(std::move(*value));
    }
    rows.push_back(std::move(values));
    return true;
  });
  if (!read) return std::nullopt;
  return rows;
}

}  // namespace cmdsql::db
