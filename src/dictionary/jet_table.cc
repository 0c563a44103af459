#include "dictionary/jet_table.h"

#include <algorithm>
#include <set>

namespace cmdsql::dictionary::jet {
namespace {

// The definition starting on page `first`: that page, then bytes 8 on of each page it continues
// on.  nullopt when a page is no definition page or the pages run in a circle.
std::optional<std::string> joinedDefinition(const Pages& pages, uint32_t first) {
  std::string joined;
  uint32_t number = first;
  for (uint32_t step = 0; number != 0; ++step) {
    const auto bytes = pages.page(number);
    if (step >= pages.count() || !bytes || static_cast<uint8_t>((*bytes)[0]) != kDefinitionPage) {
      return std::nullopt;
    }
    joined += step == 0 ? *bytes : bytes->substr(8);
    number = readUint(*bytes, 4, 4);
  }
  return joined;
}

std::optional<TableDefinition> parseDefinition(std::string_view bytes, const Format& format) {
  if (bytes.size() < format.firstIndexEntry) return std::nullopt;
  const std::size_t count = readUint(bytes, format.columnCountOffset, 2);
  const uint64_t realIndexes = readUint(bytes, format.realIndexCountOffset, 4);
  TableDefinition definition;
  definition.usageMap = rowPointer(readUint(bytes, format.usageMapOffset, 4));
  definition.rowCount = readUint(bytes, format.definitionRowCountOffset, 4);
  uint64_t at = format.firstIndexEntry + realIndexes * format.realIndexEntrySize;
  if (at + count * format.columnEntrySize > bytes.size()) return std::nullopt;
  definition.columns.resize(count);
  for (Column& column : definition.columns) {
    const std::string_view entry = bytes.substr(at, format.columnEntrySize);
    column.type = static_cast<uint8_t>(entry[0]);
    column.number = readUint(entry, format.columnNumberOffset, 2);
    column.varIndex = readUint(entry, format.columnVarIndexOffset, 2);
    column.fixed =
        (static_cast<uint8_t>(entry[format.columnFlagsOffset]) & kColumnFixedLength) != 0;
    column.fixedOffset = readUint(entry, format.columnFixedOffset, 2);
    column.length = readUint(entry, format.columnLengthOffset, 2);
    column.precision = static_cast<uint8_t>(entry[format.columnPrecisionOffset]);
    column.scale = static_cast<uint8_t>(entry[format.columnPrecisionOffset + 1]);
    at += format.columnEntrySize;
  }
  const std::size_t lengthSize = format.jet4 ? 2 : 1;
  for (Column& column : definition.columns) {
    if (at + lengthSize > bytes.size()) return std::nullopt;
    const std::size_t length = readUint(bytes, at, lengthSize);
    at += lengthSize;
    if (at + length > bytes.size()) return std::nullopt;
    column.storedName = std::string(bytes.substr(at, length));
    at += length;
  }
  std::stable_sort(definition.columns.begin(), definition.columns.end(),
                   [](const Column& a, const Column& b) { return a.number < b.number; });
  return definition;
}

// Where the variable-length values of a row lie: one offset per variable column of the row and
// one for the end of the data, all relative to the row's start, and the first byte of the
// offset table (no value reaches beyond it).
struct VarLayout {
  std::vector<std::size_t> offsets;
  std::size_t tableStart = 0;
};

std::optional<VarLayout> jet4Layout(std::string_view row, std::size_t maskSize) {
  const std::size_t last = row.size() - 1;
  if (last < maskSize + 3) return std::nullopt;
  const std::size_t count = readUint(row, last - maskSize - 1, 2);
  // Offset i lies at last - maskSize - 3 - 2i; the lowest must stay after the column count.
  if (last < maskSize + 3 + 2 * count + 2) return std::nullopt;
  VarLayout layout;
  layout.tableStart = last - maskSize - 3 - 2 * count;
  for (std::size_t i = 0; i <= count; ++i) {
    layout.offsets.push_back(readUint(row, last - maskSize - 3 - 2 * i, 2));
  }
  return layout;
}

// Jet 3 offsets are one byte.  A row longer than 256 bytes has a table of jumps between the
// variable-column count and the offsets, (length - 1) / 256 entries read backwards: entry k is
// the first offset that lies 256 * (k + 1) bytes or more further.  Its size depends on the row's
// length, not on where the data ends, so the last entry can be a dummy that does not count.
std::optional<VarLayout> jet3Layout(std::string_view row, std::size_t maskSize) {
  const std::size_t last = row.size() - 1;
  if (last < maskSize + 1) return std::nullopt;
  const std::size_t count = static_cast<uint8_t>(row[last - maskSize]);
  std::size_t jumps = (row.size() - 1) / 256;
  if (last < maskSize + jumps + 1 + count + 1) return std::nullopt;
  const std::size_t first = last - maskSize - jumps - 1;  // offset 0; offset i at first - i
  if ((first - count) / 256 < jumps) --jumps;
  VarLayout layout;
  layout.tableStart = first - count;
  std::size_t used = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    while (used < jumps && i == static_cast<uint8_t>(row[last - maskSize - used - 1])) ++used;
    layout.offsets.push_back(static_cast<uint8_t>(row[first - i]) + 256 * used);
  }
  return layout;
}

}  // namespace

std::optional<StoredText> storedText(std::string_view bytes, bool jet4) {
  StoredText text{jet4, {}};
  if (!jet4) {
    text.bytes = bytes;
    return text;
  }
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xff &&
      static_cast<uint8_t>(bytes[1]) == 0xfe) {
    // One byte per character, the high byte 0, until a 0 byte switches to two bytes per
    // character; the next 0 switches back.  A last odd byte in two-byte mode is dropped.
    bool oneByte = true;
    for (std::size_t i = 2; i < bytes.size();) {
      if (bytes[i] == '\0') {
        oneByte = !oneByte;
        ++i;
      } else if (oneByte) {
        text.bytes += bytes[i++];
        text.bytes += '\0';
      } else if (i + 1 < bytes.size()) {
        text.bytes.append(bytes.substr(i, 2));
        i += 2;
      } else {
        break;
      }
    }
    return text;
  }
  if (bytes.size() % 2 != 0) return std::nullopt;
  text.bytes = bytes;
  return text;
}

std::optional<Table> Table::read(const Pages& pages, uint32_t page, std::string& error) {
  const auto joined = joinedDefinition(pages, page);
  const auto definition = joined ? parseDefinition(*joined, pages.format()) : std::nullopt;
  if (!definition) {
    error = "damaged table definition on page " + std::to_string(page);
    return std::nullopt;
  }
  Table table(pages, std::move(*definition));
  table.definition_.page = page;
  return table;
}

std::optional<RowValues> Table::takeApart(std::string_view row) const {
  const Format& format = pages_.format();
  const std::size_t countSize = format.rowFieldSize;
  if (row.size() < countSize) return std::nullopt;
  const std::size_t rowColumns = readUint(row, 0, countSize);
  const std::size_t maskSize = (rowColumns + 7) / 8;
  if (row.size() < countSize + maskSize) return std::nullopt;
  const std::string_view mask = row.substr(row.size() - maskSize);
  const auto& columns = definition_.columns;

  VarLayout layout;
  layout.tableStart = row.size() - maskSize;
  if (std::any_of(columns.begin(), columns.end(), [](const Column& c) { return !c.fixed; })) {
    auto found = format.jet4 ? jet4Layout(row, maskSize) : jet3Layout(row, maskSize);
    if (!found) return std::nullopt;
    layout = std::move(*found);
  }
  const std::size_t rowVarColumns = layout.offsets.empty() ? 0 : layout.offsets.size() - 1;
  const std::size_t rowFixedColumns = rowColumns > rowVarColumns ? rowColumns - rowVarColumns : 0;

  RowValues values(columns.size());
  std::size_t fixedSeen = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& column = columns[i];
    const bool notNull = column.number < rowColumns &&
                         (static_cast<uint8_t>(mask[column.number / 8]) >> (column.number % 8) & 1);
    if (column.fixed) {
      // A row written before a fixed column was added does not hold it.
      if (fixedSeen++ >= rowFixedColumns || !notNull) continue;
      const std::size_t start = countSize + column.fixedOffset;
      if (start + column.length > layout.tableStart) return std::nullopt;
      values[i] = row.substr(start, column.length);
    } else if (notNull && column.varIndex < rowVarColumns) {
      const std::size_t start = layout.offsets[column.varIndex];
      const std::size_t end = layout.offsets[column.varIndex + 1];
      if (start < countSize || start > end || end > layout.tableStart) return std::nullopt;
      values[i] = row.substr(start, end - start);
    }
  }
  return values;
}

bool Table::forEachRow(const std::function<bool(const RowValues&)>& use, std::string& error) const {
  const uint32_t owner = definition_.page;
  bool stopped = false;
  uint64_t rows = 0;
  std::set<const char*> reached;  // the moved rows read so far, by where they lie
  // The rows of one mapped page; false stops the walk, with `error` set when it is damage.
  auto readPage = [&](uint32_t number) {
    const std::string where = "page " + std::to_string(number);
    // Access clears a page from the map when it frees it, so a mapped page that is not one of
    // the table's data pages is damage (a page zeroed, overwritten or moved).
    const auto data = pages_.dataPage(number, owner);
    if (!data) {
      error = where + " of the usage map of the table on page " + std::to_string(owner) +
              " is not a data page of that table";
      return false;
    }
    const auto slots = pages_.slotCount(*data);
    if (!slots) {
      error = "damaged data page " + std::to_string(number) + ": its row count leaves the page";
      return false;
    }
    for (std::size_t i = 0; i < *slots; ++i) {
      const auto slot = pages_.slot(*data, i);
      std::optional<std::string_view> row;
      if (!slot) {
        error = "damaged data page " + std::to_string(number) + ": row " + std::to_string(i) +
                " lies outside the page";
        return false;
      }
      if (slot->kind == SlotKind::Row) {
        row = slot->bytes;
      } else if (slot->kind == SlotKind::Moved) {
        row = pages_.row(rowPointer(readUint(slot->bytes, 0, 4)), owner, true);
        // Two pointers to one row would read it twice.
        if (!row || !reached.insert(row->data()).second) {
          error = "damaged data page " + std::to_string(number) + ": moved row " +
                  std::to_string(i) + " is not where its pointer leads";
          return false;
        }
      }
      if (!row) continue;  // deleted, or reached through its pointer
      const auto values = takeApart(*row);
      if (!values) {
        error = "damaged data page " + std::to_string(number) + ": row " + std::to_string(i);
        return false;
      }
      ++rows;
      if (!use(*values)) {
        stopped = true;
        return false;
      }
    }
    return true;
  };
  const bool walked = pages_.forEachMappedPage(definition_.usageMap, readPage);
  if (stopped) return true;
  if (!error.empty()) return false;
  if (!walked) {
    {
      error = "damaged usage map of the table on page " + std::to_string(owner) + " (on page " +
              std::to_string(definition_.usageMap.page) + ")";
    }
    return false;
  }
  if (rows != definition_.rowCount) {
    error = "the table on page " + std::to_string(owner) + " holds " + std::to_string(rows) +
            " rows where its definition says " + std::to_string(definition_.rowCount);
    return false;
  }
  return true;
}

std::optional<std::string> Table::memoBytes(std::string_view field) const {
  if (field.size() < kMemoFieldSize) return std::nullopt;
  const uint32_t header = readUint(field, 0, 4);
  const std::size_t length = header & ~kMemoFlags;
  if (length == 0) return std::string();
  if (length > pages_.fileSize()) return std::nullopt;
  const RowPointer pointer = rowPointer(readUint(field, 4, 4));
  switch (header & kMemoFlags) {
    case kMemoInline:
      if (field.size() < kMemoFieldSize + length) return std::nullopt;
      return std::string(field.substr(kMemoFieldSize, length));
    case kMemoOneRow: {
      const auto row = pages_.row(pointer, kLongValueOwner);
      if (!row || row->size() != length) return std::nullopt;
      return std::string(row->substr(0, length));
    }
    case 0: {
      // A chain: each row starts with the pointer to the next (none: 0), then a piece.  A row
      // met twice is a circle; every piece but the last is at least a byte, so the chain has no
      // more rows than the value has bytes.
      std::string value;
      std::set<const char*> visited;
      RowPointer next = pointer;
      for (std::size_t step = 0; step <= length; ++step) {
        const auto row = pages_.row(next, kLongValueOwner);
        if (!row || row->size() < 4 || !visited.insert(row->data()).second) return std::nullopt;
        const std::string_view piece = row->substr(4);
        if (piece.size() > length - value.size()) return std::nullopt;
        value += piece;
        next = rowPointer(readUint(*row, 0, 4));
        if (next.page == 0) return value.size() == length ? std::optional(value) : std::nullopt;
        if (piece.empty()) return std::nullopt;
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<StoredText> Table::text(const Column& column, std::string_view value) const {
  if (column.type == kTypeText) return storedText(value, pages_.format().jet4);
  if (column.type != kTypeMemo) return std::nullopt;
  const auto bytes = memoBytes(value);
  if (!bytes) return std::nullopt;
  return storedText(*bytes, pages_.format().jet4);
}

}  // namespace cmdsql::dictionary::jet
