#include "dictionary/jet_writer.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <tuple>
#include <utility>

#include "dictionary/jet_format.h"
#include "platform/code_page.h"

namespace cmdsql::dictionary {
namespace {

using jet::Format;

constexpr uint8_t kInteger = jet::kTypeInteger, kLongInteger = jet::kTypeLong,
                  kTextType = jet::kTypeText, kLongBinary = jet::kTypeOle,
                  kMemoType = jet::kTypeMemo;
constexpr uint32_t kTablesContainer = 0x0f000001;  // parent of every table in the catalog
constexpr uint32_t kSystemObject = 0x80000002;
constexpr uint16_t kGeneralSortOrder = 0x0409;
constexpr uint16_t kSimplifiedChinese = 936;
constexpr uint32_t kUsageMapPage = 1;
constexpr std::size_t kInlineMemoBytes = 64;

// The bytes of a usage map row: one bit per page after the type and the first page.
std::size_t usageMapSize(const Format& format) {
  return format.jet4 ? 64 : 128;
}

struct Column {
  std::string name;
  uint8_t type;
  uint16_t size;  // bytes; 0 for long values
  bool fixed;
};

using Field = std::optional<std::string>;  // the stored bytes; nullopt is NULL
using Row = std::vector<Field>;

void put(std::string& bytes, std::size_t offset, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void append(std::string& bytes, uint32_t value, int size) {
  bytes.append(size, '\0');
  put(bytes, bytes.size() - size, value, size);
}

std::string number(uint32_t value, int size) {
  std::string bytes;
  append(bytes, value, size);
  return bytes;
}

// A page/row pointer: the row number in the low byte, the page above it.
uint32_t pointer(std::size_t page, std::size_t row) {
  return static_cast<uint32_t>(page << 8 | row);
}

// Rows laid out on pages of one owner, from the end of each page towards its start, behind the
// row count and the table of row offsets.  A row goes on the last page while it fits.
class PageFiller {
 public:
  struct Place {
    std::size_t page;  // index among the filler's pages
    std::size_t row;
    std::size_t at;  // where the row's bytes start on its page
  };

  PageFiller(const Format& format, uint32_t owner) : format_(format), owner_(owner) {}

  Place add(const std::string& row, uint16_t flags = 0) {
    if (pages_.empty() || top_ < row.size() + rowTable(count_ + 1)) {
      std::string page(format_.pageSize, '\0');
      page[0] = 0x01;
      page[1] = 0x01;
      put(page, 4, owner_, 4);
      pages_.push_back(page);
      count_ = 0;
      top_ = format_.pageSize;
    }
    std::string& page = pages_.back();
    top_ -= row.size();
    page.replace(top_, row.size(), row);
    put(page, rowTable(count_), static_cast<uint32_t>(top_ | flags), 2);
    ++count_;
    put(page, format_.rowCountOffset, static_cast<uint32_t>(count_), 2);
    put(page, 2, static_cast<uint32_t>(top_ - rowTable(count_)), 2);
    return {pages_.size() - 1, count_ - 1, top_};
  }

  // Overwrites 4 bytes of a row already placed.
  void patch(const Place& place, std::size_t offset, uint32_t value) {
    put(pages_[place.page], place.at + offset, value, 4);
  }

  // The longest row an empty page holds.
  std::size_t longestRow() const { return format_.pageSize - rowTable(1); }

  const std::vector<std::string>& pages() const { return pages_; }

 private:
  std::size_t rowTable(std::size_t rows) const { return format_.rowCountOffset + 2 + 2 * rows; }

  const Format& format_;
  uint32_t owner_;
  std::vector<std::string> pages_;
  std::size_t count_ = 0, top_ = 0;
};

// The data pages of a table that start at page `first`: the rows in order, except that each row
// in `moved` leaves a pointer in its slot and lies on a page after all the others.
std::vector<std::string> tablePages(const Format& format, uint32_t owner, std::size_t first,
                                    const std::vector<std::string>& rows,
                                    const std::set<std::size_t>& moved) {
  PageFiller slots(format, owner), targets(format, owner);
  std::vector<std::pair<PageFiller::Place, std::size_t>> pointers;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (moved.contains(i)) {
      pointers.emplace_back(slots.add(std::string(4, '\0'), jet::kRowMoved), i);
    } else {
      slots.add(rows[i]);
    }
  }
  for (const auto& [slot, i] : pointers) {
    const PageFiller::Place target = targets.add(rows[i], jet::kRowMovedHere);
    slots.patch(slot, 0, pointer(first + slots.pages().size() + target.page, target.row));
  }
  std::vector<std::string> pages = slots.pages();
  pages.insert(pages.end(), targets.pages().begin(), targets.pages().end());
  return pages;
}

class Writer {
 public:
  Writer(const Format& format, std::string& error) : format_(format), error_(error) {}

  // Text as the file stores it; nullopt (with the error set) when it has no such form.
  std::optional<std::string> storedText(const std::string& utf8, std::size_t limit) {
    auto stored =
        platform::convertCodePage(utf8, platform::kCodePageUtf8,
                                  format_.jet4 ? platform::kCodePageUtf16 : platform::kCodePageGbk);
    if (!stored) {
      error_ = "text that cannot be stored: " + utf8;
      return std::nullopt;
    }
    const std::size_t characters = format_.jet4 ? stored->size() / 2 : stored->size();
    if (characters > limit) {
      error_ = "text longer than " + std::to_string(limit) + " characters: " + utf8.substr(0, 40) +
               (utf8.size() > 40 ? "..." : "");
      return std::nullopt;
    }
    return stored;
  }

  // The stored form of a Text or Memo value: UTF-16LE, compressed to one byte per character
  // (after FF FE) when every character has a zero high byte and a non-zero low byte and that is
  // shorter.
  std::optional<std::string> textValue(const std::string& utf8, std::size_t limit) {
    auto stored = storedText(utf8, limit);
    if (!stored || !format_.jet4) return stored;
    std::string compressed = "\xff\xfe";
    for (std::size_t i = 0; i < stored->size(); i += 2) {
      if ((*stored)[i + 1] != 0 || (*stored)[i] == 0) return stored;
      compressed += (*stored)[i];
    }
    if (compressed.size() < stored->size()) return compressed;
    return stored;
  }

  std::optional<std::string> textField(const std::string& utf8) { return textValue(utf8, 255); }

  // A Memo field: the value in the row, or a pointer to the one row of long values that holds
  // it, or to the first of a chain of rows that each start with a pointer to the next.  Long
  // values go on `longValues`, whose pages are numbered from `firstPage`.
  std::optional<std::string> memoField(const std::string& utf8, PageFiller& longValues,
                                       std::size_t firstPage) {
    const auto stored = textValue(utf8, 65535);
    if (!stored) return std::nullopt;
    std::string field(jet::kMemoFieldSize, '\0');
    const auto length = static_cast<uint32_t>(stored->size());
    if (stored->size() <= kInlineMemoBytes) {
      put(field, 0, length | jet::kMemoInline, 4);
      return field + *stored;
    }
    auto where = [&](const PageFiller::Place& place) {
      return pointer(firstPage + place.page, place.row);
    };
    if (stored->size() <= longValues.longestRow()) {
      put(field, 0, length | jet::kMemoOneRow, 4);
      put(field, 4, where(longValues.add(*stored)), 4);
      return field;
    }
    const std::size_t piece = longValues.longestRow() - 4;
    std::vector<PageFiller::Place> chain;
    for (std::size_t at = 0; at < stored->size(); at += piece) {
      chain.push_back(longValues.add(std::string(4, '\0') + stored->substr(at, piece)));
    }
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
      longValues.patch(chain[i], 0, where(chain[i + 1]));
    }
    put(field, 0, length, 4);
    put(field, 4, where(chain.front()), 4);
    return field;
  }

  // The pages of a table definition, numbered from `firstPage`.  A definition longer than a
  // page fills the first page and goes on from byte 8 of the next, each page naming the next.
  std::optional<std::vector<std::string>> definitionPages(bool system,
                                                          const std::vector<Column>& columns,
                                                          std::size_t rowCount, uint32_t usedMap,
                                                          uint32_t freeMap, std::size_t firstPage) {
    std::string definition(format_.firstIndexEntry, '\0');
    const std::size_t f = format_.definitionRowCountOffset;
    const std::size_t tail = format_.jet4 ? f + 24 : f + 8;  // table type and what follows
    put(definition, f, static_cast<uint32_t>(rowCount), 4);
    definition[tail] = system ? 0x53 : 0x4e;
    uint16_t variable = 0;
    for (const Column& column : columns) variable += column.fixed ? 0 : 1;
    put(definition, tail + 1, static_cast<uint32_t>(columns.size()), 2);
    put(definition, tail + 3, variable, 2);
    put(definition, tail + 5, static_cast<uint32_t>(columns.size()), 2);
    put(definition, tail + 15, usedMap, 4);
    put(definition, tail + 19, freeMap, 4);

    std::string entries, names;
    uint16_t fixedOffset = 0, variableIndex = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& column = columns[i];
      std::string entry(format_.columnEntrySize, '\0');
      const bool text = column.type == kTextType || column.type == kMemoType;
      entry[0] = static_cast<char>(column.type);
      const std::size_t n = format_.columnNumberOffset;  // number, variable index, number
      put(entry, n, static_cast<uint32_t>(i), 2);
      put(entry, n + 2, column.fixed ? 0 : variableIndex, 2);
      put(entry, n + 4, static_cast<uint32_t>(i), 2);
      if (text) put(entry, n + 6, kGeneralSortOrder, 2);
      if (text && !format_.jet4) put(entry, n + 8, kSimplifiedChinese, 2);
      const std::size_t flags = format_.columnFlagsOffset;
      entry[flags] = column.fixed ? 0x03 : 0x02;          // fixed length, may be NULL
      if (text && format_.jet4) entry[flags + 1] = 0x01;  // compressed unicode
      const std::size_t layout = format_.columnFixedOffset;
      put(entry, layout, column.fixed ? fixedOffset : 0, 2);
      put(entry, layout + 2, column.size, 2);
      entries += entry;
      if (column.fixed) {
        fixedOffset += column.size;
      } else {
        ++variableIndex;
      }
      const auto stored = storedText(column.name, 64);
      if (!stored) return std::nullopt;
      append(names, static_cast<uint32_t>(stored->size()), format_.jet4 ? 2 : 1);
      names += *stored;
    }
    definition += entries + names + number(0xffff, 2);
    put(definition, 8, static_cast<uint32_t>(definition.size() - 8), 4);

    std::vector<std::string> pages;
    for (std::size_t at = 0; at < definition.size();) {
      const std::size_t head = pages.empty() ? 0 : 8;
      std::string page(format_.pageSize, '\0');
      const std::size_t take = std::min(definition.size() - at, format_.pageSize - head);
      page.replace(head, take, definition, at, take);
      page[0] = 0x02;
      page[1] = 0x01;
      if (format_.jet4) {
        put(page, 2, static_cast<uint32_t>(format_.pageSize - head - take), 2);
      } else {
        page.replace(2, 2, "VC");
      }
      at += take;
      if (at < definition.size())
        put(page, 4, static_cast<uint32_t>(firstPage + pages.size() + 1), 4);
      pages.push_back(page);
    }
    return pages;
  }

  // A row: column count, fixed columns, variable columns, their offsets backwards (the end of
  // the data first), the number of variable columns and the mask of non-NULL columns.
  std::optional<std::string> rowBytes(const std::vector<Column>& columns, const Row& row) {
    const int width = format_.jet4 ? 2 : 1;
    std::string bytes;
    append(bytes, static_cast<uint32_t>(columns.size()), width);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (!columns[i].fixed) continue;
      bytes += row[i] ? *row[i] : std::string(columns[i].size, '\0');
    }
    std::vector<uint32_t> starts;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].fixed) continue;
      starts.push_back(static_cast<uint32_t>(bytes.size()));
      if (row[i]) bytes += *row[i];
    }
    if (!starts.empty()) {
      starts.push_back(static_cast<uint32_t>(bytes.size()));
      for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        append(bytes, *start, width);
      }
      append(bytes, static_cast<uint32_t>(starts.size() - 1), width);
    }
    std::string mask((columns.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (row[i]) mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
    }
    bytes += mask;
    if (!format_.jet4 && bytes.size() > 256) {
      error_ = "record too long for a Jet 3 file";
      return std::nullopt;
    }
    return bytes;
  }

  // A page usage map stored in a row: type 0, first page 0, one bit per page.
  std::string usageMap(const std::vector<uint32_t>& pagesUsed, uint32_t pageCount) const {
    std::string map(std::max<std::size_t>(usageMapSize(format_), 5 + (pageCount + 7) / 8), '\0');
    for (uint32_t page : pagesUsed)
      map[5 + page / 8] = static_cast<char>(map[5 + page / 8] | (1 << (page % 8)));
    return map;
  }

 private:
  const Format& format_;
  std::string& error_;
};

double now() {
  return static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
}

std::vector<uint32_t> pageRange(std::size_t first, std::size_t count) {
  std::vector<uint32_t> pages;
  for (std::size_t i = 0; i < count; ++i) pages.push_back(static_cast<uint32_t>(first + i));
  return pages;
}

std::string joined(const std::vector<std::string>& pages) {
  std::string bytes;
  for (const std::string& page : pages) bytes += page;
  return bytes;
}

}  // namespace

namespace {

// The columns of the catalog MSysObjects, as far as readers need them.
std::vector<Column> catalogColumns(const Format& format) {
  const uint16_t textSize = format.jet4 ? 510 : 255;
  return {{"Id", kLongInteger, 4, true},        {"ParentId", kLongInteger, 4, true},
          {"Name", kTextType, textSize, false}, {"Type", kInteger, 2, true},
          {"Flags", kLongInteger, 4, true},     {"LvProp", kLongBinary, 0, false}};
}

// The columns of 命令表: the two, then the extra ones of the options.
std::vector<Column> commandTableColumns(const Format& format, const WriteOptions& options) {
  const uint16_t textSize = format.jet4 ? 510 : 255;
  auto column = [&](const char* name, ColumnKind kind) {
    return kind == ColumnKind::Memo ? Column{name, kMemoType, 0, false}
                                    : Column{name, kTextType, textSize, false};
  };
  std::vector<Column> columns = {column("中文名称", options.keyKind),
                                 column("英文名称", options.valueKind)};
  for (std::size_t i = 1; i <= options.extraColumns; ++i) {
    columns.push_back({"备注" + std::to_string(i), kTextType, textSize, false});
  }
  return columns;
}

constexpr const char* kCommandTable = "命令表";

// The data pages of the catalog, from page `first`: its own row and that of 命令表, whose
// definition starts on `tablePage`.
std::optional<std::vector<std::string>> catalogData(Writer& writer, const Format& format,
                                                    const WriteOptions& options, std::size_t first,
                                                    std::size_t tablePage) {
  const std::vector<Column> columns = catalogColumns(format);
  std::vector<std::string> rows;
  for (const auto& [page, name, flags] :
       {std::tuple{std::size_t{jet::kCatalogPage}, std::string("MSysObjects"), kSystemObject},
        std::tuple{tablePage, std::string(kCommandTable), uint32_t{0}}}) {
    const auto storedName = writer.textField(name);
    if (!storedName) return std::nullopt;
    const auto row = writer.rowBytes(
        columns, {number(static_cast<uint32_t>(page), 4), number(kTablesContainer, 4), *storedName,
                  number(1, 2), number(flags, 4), std::nullopt});
    if (!row) return std::nullopt;
    rows.push_back(*row);
  }
  std::set<std::size_t> moved;
  if (options.moveCatalogEntry) moved.insert(1);
  return tablePages(format, jet::kCatalogPage, first, rows, moved);
}

// The rows of 命令表, their long values on `longValues` (pages from `longValuePage`).
std::optional<std::vector<std::string>> commandTableRows(
    Writer& writer, const std::vector<Column>& columns,
    const std::vector<DictionaryRecord>& records, const WriteOptions& options,
    PageFiller& longValues, std::size_t longValuePage, std::size_t* failedRecord) {
  auto field = [&](const std::string& utf8, ColumnKind kind) {
    return kind == ColumnKind::Memo ? writer.memoField(utf8, longValues, longValuePage)
                                    : writer.textField(utf8);
  };
  std::vector<std::string> rows;
  for (const DictionaryRecord& record : records) {
    Row row(columns.size());
    row[0] = field(record.chineseName, options.keyKind);
    if (row[0]) row[1] = field(record.englishName, options.valueKind);
    const auto bytes = row[1] ? writer.rowBytes(columns, row) : std::nullopt;
    if (!bytes) {
      if (failedRecord != nullptr) *failedRecord = rows.size();
      return std::nullopt;
    }
    rows.push_back(*bytes);
  }
  return rows;
}

// The page of usage maps (page 1): every page, the catalog's (used and free), the table's.
std::optional<std::string> usageMapPage(const Writer& writer, const Format& format,
                                        uint32_t pageCount, const std::vector<uint32_t>& catalog,
                                        const std::vector<uint32_t>& table, std::string& error) {
  PageFiller maps(format, 0);
  for (const std::string& map :
       {writer.usageMap(pageRange(0, pageCount), pageCount), writer.usageMap(catalog, pageCount),
        writer.usageMap(catalog, pageCount), writer.usageMap(table, pageCount),
        writer.usageMap(table, pageCount)}) {
    maps.add(map);
  }
  if (maps.pages().size() != 1) {
    error = "too many pages for one page of usage maps";
    return std::nullopt;
  }
  return maps.pages().front();
}

// The header page, masked, with the password of the options.
std::optional<std::string> headerPage(const Format& format, const WriteOptions& options,
                                      std::string& error) {
  std::string header(format.pageSize, '\0');
  header[1] = 0x01;
  header.replace(4, 15, "Standard Jet DB");
  header[0x14] = static_cast<char>(format.jet4 ? kJet4 : kJet3);
  put(header, format.jet4 ? 0x6e : 0x3a, kGeneralSortOrder, 2);
  std::string password;
  if (!options.password.empty()) {
    const auto stored =
        platform::convertCodePage(options.password, platform::kCodePageUtf8,
                                  format.jet4 ? platform::kCodePageUtf16 : platform::kCodePageGbk);
    if (!stored) {
      error = "the password cannot be stored in this file format";
      return std::nullopt;
    }
    password = *stored;
  }
  const double created = options.creationDate != 0 ? options.creationDate : now();
  if (!writeAccessHeader(header, kSimplifiedChinese, created, password)) {
    error = "the password is longer than 20 characters";
    return std::nullopt;
  }
  return header;
}

}  // namespace

bool buildDictionaryFile(const std::vector<DictionaryRecord>& records, const WriteOptions& options,
                         std::string& file, std::string& error, std::size_t* failedRecord) {
  const Format& format = options.version == kJet3 ? jet::kJet3 : jet::kJet4;
  Writer writer(format, error);
  const std::vector<Column> tableColumns = commandTableColumns(format, options);

  // Pages: 0 header, 1 usage maps, 2 catalog definition, then the catalog's data, the table's
  // definition, the long values of its rows and its data pages.  The catalog's size does not
  // depend on where the table starts, so a first layout tells where that is.
  const std::size_t catalogStart = jet::kCatalogPage + 1;
  const auto catalogSize = catalogData(writer, format, options, catalogStart, 0);
  if (!catalogSize) return false;
  const std::size_t tablePage = catalogStart + catalogSize->size();
  const auto catalog = catalogData(writer, format, options, catalogStart, tablePage);
  auto mapRow = [](uint32_t row) { return (kUsageMapPage << 8) | row; };
  const auto catalogDefinition = writer.definitionPages(true, catalogColumns(format), 2, mapRow(1),
                                                        mapRow(2), jet::kCatalogPage);
  const auto tableDefinition =
      writer.definitionPages(false, tableColumns, records.size(), mapRow(3), mapRow(4), tablePage);
  if (!catalog || !catalogDefinition || !tableDefinition) return false;
  if (catalogDefinition->size() != 1) {
    error = "the catalog definition does not fit a page";
    return false;
  }

  const std::size_t longValuePage = tablePage + tableDefinition->size();
  PageFiller longValues(format, jet::kLongValueOwner);
  const auto rows = commandTableRows(writer, tableColumns, records, options, longValues,
                                     longValuePage, failedRecord);
  if (!rows) return false;
  const std::size_t dataPage = longValuePage + longValues.pages().size();
  const std::vector<std::string> tableData =
      tablePages(format, static_cast<uint32_t>(tablePage), dataPage, *rows, options.movedRecords);
  const auto pageCount = static_cast<uint32_t>(dataPage + tableData.size());

  const auto maps =
      usageMapPage(writer, format, pageCount, pageRange(catalogStart, catalog->size()),
                   pageRange(dataPage, tableData.size()), error);
  const auto header = maps ? headerPage(format, options, error) : std::nullopt;
  if (!header) return false;
  file = *header + *maps + joined(*catalogDefinition) + joined(*catalog) +
         joined(*tableDefinition) + joined(longValues.pages()) + joined(tableData);
  return true;
}

}  // namespace cmdsql::dictionary
