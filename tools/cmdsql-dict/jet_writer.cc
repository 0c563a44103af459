/*
 * Builds an Access file with one user table in memory from dictionary records. buildDictionaryFile
 * encodes the records as fields, rows and data pages, then makes the catalog, the usage maps, both
 * table definitions and the header, and joins them in page order. Pages refer to each other by
 * number, so the table's data is laid out first: the page count and the maps depend on it. Writer
 * does the encoding for the version described by a Format; when one of its methods returns
 * nullopt, the error text has been set.
 */
#include "jet_writer.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <tuple>

#include "db/posix/charset.h"

namespace cmdsql::dict {
namespace {

// Where the two versions put things; the page layouts are otherwise the same.
struct Format {
  uint8_t version;
  std::size_t pageSize;
  std::size_t rowCountOffset;    // data pages: row count, then the table of row offsets
  std::size_t definitionFields;  // table definitions: offset of the row count
  // Where the column entries begin in a definition page; the names follow the last entry.
  std::size_t columnsStart;
  std::size_t columnEntrySize;
  // The least size of a map row. usageMap enlarges it when the pages need more bits: 64 bytes less
  // 5 in front leave 59, enough for 472 pages.
  std::size_t usageMapSize;
  bool wide() const { return version != db::kJet3; }
};

constexpr Format kJet3Format{db::kJet3, 2048, 8, 12, 43, 18, 128};
constexpr Format kJet4Format{db::kJet4, 4096, 12, 16, 63, 25, 64};

// Type codes as definitionPage stores them in the first byte of a column entry.
constexpr uint8_t kInteger = 0x03, kLongInteger = 0x04, kTextType = 0x0a, kLongBinary = 0x0b;
constexpr uint32_t kTablesContainer = 0x0f000001;  // parent of every table in the catalog
constexpr uint32_t kSystemObject = 0x80000002;
constexpr uint16_t kGeneralSortOrder = 0x0409;
constexpr uint16_t kSimplifiedChinese = 936;
// These two numbers must agree with the order in which buildDictionaryFile joins the pages.
constexpr uint32_t kCatalogPage = 2;
constexpr uint32_t kUsageMapPage = 1;

// A fixed column takes `size` bytes in every row, NULL or not; a variable one takes its data and
// an entry in the row's offset list.
struct Column {
  std::string name;
  uint8_t type;
  uint16_t size;  // bytes; 0 for long binary
  bool fixed;
};

using Field = std::optional<std::string>;  // the stored bytes; nullopt is NULL
using Row = std::vector<Field>;

// Writes little-endian over bytes that must already exist: 0x0409 in two bytes becomes 09 04. Bits
// beyond `size` bytes are dropped.
void put(std::string& bytes, std::size_t offset, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// The string grows first, since put does not extend it.
void append(std::string& bytes, uint32_t value, int size) {
  bytes.append(size, '\0');
  put(bytes, bytes.size() - size, value, size);
}

std::string number(uint32_t value, int size) {
  std::string bytes;
  append(bytes, value, size);
  return bytes;
}

class Writer {
 public:
  // Both arguments are kept as references and must outlive the writer.
  Writer(const Format& format, std::string& error) : format_(format), error_(error) {}

  // Text as the file stores it; nullopt (with the error set) when it has no such form.
  std::optional<std::string> storedText(const std::string& utf8, std::size_t limit) {
    const char* charset = format_.wide() ? "UTF-16LE" : "CP936";
    auto stored = db::convertCharset(utf8, "UTF-8", charset);
    if (!stored) {
      error_ = "text that cannot be stored: " + utf8;
      return std::nullopt;
    }
    // The limit counts UTF-16 units in Jet 4 and bytes in Jet 3. A Chinese character takes two
    // bytes in code page 936, so a limit of 255 holds 127 of them.
    const std::size_t characters = format_.wide() ? stored->size() / 2 : stored->size();
    if (characters > limit) {
      error_ = "text longer than " + std::to_string(limit) + " characters: " + utf8;
      return std::nullopt;
    }
    return stored;
  }

  // A text field: UTF-16LE, compressed to one byte per character (after FF FE) when every
  // character has a zero high byte and a non-zero low byte and that is shorter.
  std::optional<std::string> textField(const std::string& utf8) {
    auto stored = storedText(utf8, 255);
    if (!stored || !format_.wide()) return stored;
    std::string compressed = "\xff\xfe";
    for (std::size_t i = 0; i < stored->size(); i += 2) {
      // One character outside the range is enough to keep the whole field uncompressed.
      if ((*stored)[i + 1] != 0 || (*stored)[i] == 0) return stored;
      compressed += (*stored)[i];
    }
    // "abs" shrinks from 6 bytes to 5, while "ab" would take 4 either way and stays as it is. An
    // empty text stays empty instead of becoming a bare FF FE.
    if (compressed.size() < stored->size()) return compressed;
    return stored;
  }

  // Fills the fixed part of the page, then gathers entries and names in separate strings, because
  // all entries precede the first name. The two map arguments are references to rows of the usage
  // map page. Fails when a column name cannot be stored or the definition outgrows the page.
  std::optional<std::string> definitionPage(bool system, const std::vector<Column>& columns,
                                            std::size_t rowCount, uint32_t usedMap,
                                            uint32_t freeMap) {
    std::string page(format_.pageSize, '\0');
    page[0] = 0x02;
    page[1] = 0x01;
    if (!format_.wide()) page.replace(2, 2, "VC");
    const std::size_t f = format_.definitionFields;
    // The fields below end at tail + 23, which is where the columns start: 40 + 23 = 63 in Jet 4
    // and 20 + 23 = 43 in Jet 3.
    const std::size_t tail = format_.wide() ? f + 24 : f + 8;  // table type and what follows
    put(page, f, static_cast<uint32_t>(rowCount), 4);
    page[tail] = system ? 0x53 : 0x4e;
    uint16_t variable = 0;
    for (const Column& column : columns) variable += column.fixed ? 0 : 1;
    put(page, tail + 1, static_cast<uint32_t>(columns.size()), 2);
    put(page, tail + 3, variable, 2);
    put(page, tail + 5, static_cast<uint32_t>(columns.size()), 2);
    put(page, tail + 15, usedMap, 4);
    put(page, tail + 19, freeMap, 4);

    std::string entries, names;
    // Two separate counts, each over its own kind of column. In the catalog the fixed offsets are
    // Id 0, ParentId 4, Type 8 and Flags 10, and the variable indexes are Name 0 and LvProp 1.
    // rowBytes lays out its data in the same order, so the two must change together.
    uint16_t fixedOffset = 0, variableIndex = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& column = columns[i];
      std::string entry(format_.columnEntrySize, '\0');
      const bool text = column.type == kTextType;
      entry[0] = static_cast<char>(column.type);
      const std::size_t n = format_.wide() ? 5 : 1;  // column number, variable index, number
      put(entry, n, static_cast<uint32_t>(i), 2);
      put(entry, n + 2, column.fixed ? 0 : variableIndex, 2);
      put(entry, n + 4, static_cast<uint32_t>(i), 2);
      if (text) put(entry, n + 6, kGeneralSortOrder, 2);
      if (text && !format_.wide()) put(entry, n + 8, kSimplifiedChinese, 2);
      const std::size_t flags = format_.wide() ? 15 : 13;
      entry[flags] = column.fixed ? 0x03 : 0x02;            // fixed length, may be NULL
      if (text && format_.wide()) entry[flags + 1] = 0x01;  // compressed unicode
      const std::size_t layout = format_.wide() ? 21 : 14;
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
      // The length is in bytes, not characters: "Name" has 8 in Jet 4 and 4 in Jet 3.
      append(names, static_cast<uint32_t>(stored->size()), format_.wide() ? 2 : 1);
      names += *stored;
    }
    std::string definition = entries + names + number(0xffff, 2);
    // Checked before the replace, which would otherwise lengthen the page and shift every page
    // after it.
    if (format_.columnsStart + definition.size() > format_.pageSize) {
      error_ = "table definition does not fit a page";
      return std::nullopt;
    }
    page.replace(format_.columnsStart, definition.size(), definition);
    const std::size_t used = format_.columnsStart + definition.size();
    // The stored length leaves out the first 8 bytes of the page.
    put(page, 8, static_cast<uint32_t>(used - 8), 4);
    // In Jet 3 these two bytes hold the "VC" written above.
    if (format_.wide()) put(page, 2, static_cast<uint32_t>(format_.pageSize - used - 8), 2);
    return page;
  }

  // A row: column count, fixed columns, variable columns, their offsets backwards (the end of
  // the data first), the number of variable columns and the mask of non-NULL columns.
  std::optional<std::string> rowBytes(const std::vector<Column>& columns, const Row& row) {
    // `row` needs one field for each column, in the same order, as both are read with one index.
    const int width = format_.wide() ? 2 : 1;
    std::string bytes;
    append(bytes, static_cast<uint32_t>(columns.size()), width);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (!columns[i].fixed) continue;
      // A NULL still fills its width with zeros, so that later fixed columns keep their offsets. A
      // value must be exactly `size` bytes long.
      bytes += row[i] ? *row[i] : std::string(columns[i].size, '\0');
    }
    std::vector<uint32_t> starts;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].fixed) continue;
      // Recorded for a NULL as well. Its start equals the next one, just as for an empty value;
      // the mask tells them apart.
      starts.push_back(static_cast<uint32_t>(bytes.size()));
      if (row[i]) bytes += *row[i];
    }
    if (!starts.empty()) {
      starts.push_back(static_cast<uint32_t>(bytes.size()));
      // Two values of 5 bytes in Jet 4 start at 2 and 7 and end at 12, so 12, 7, 2 is written and
      // then the count 2.
      for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        append(bytes, *start, width);
      }
      append(bytes, static_cast<uint32_t>(starts.size() - 1), width);
    }
    std::string mask((columns.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // The first column is the lowest bit. A catalog row has six columns with the last one NULL,
      // which gives 0x1F.
      if (row[i]) mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
    }
    bytes += mask;
    // Jet 3 offsets take one byte, and append would cut a larger one without notice. The bound
    // covers the whole row with its trailer, so the starts stay within a byte.
    if (!format_.wide() && bytes.size() > 256) {
      error_ = "record too long for a Jet 3 file";
      return std::nullopt;
    }
    return bytes;
  }

  // Data pages of one table, rows stored from the end of the page towards its start.
  std::vector<std::string> dataPages(const std::vector<std::string>& rows, uint32_t owner) {
    std::vector<std::string> pages;
    std::size_t count = 0, top = 0;
    // Stores the row count and the free space of the last page. It runs when a page is full and
    // once more at the end, and does nothing when there were no rows, in which case no page is
    // returned.
    auto finish = [&] {
      if (pages.empty()) return;
      put(pages.back(), format_.rowCountOffset, static_cast<uint32_t>(count), 2);
      put(pages.back(), 2, static_cast<uint32_t>(top - rowTable(count)), 2);
    };
    for (const std::string& row : rows) {
      // Room is needed for the row and for its entry in the offset table, which grows towards it
      // from the front.
      if (pages.empty() || top < row.size() + rowTable(count + 1)) {
        finish();
        pages.push_back(emptyDataPage(owner));
        count = 0;
        top = format_.pageSize;
      }
      top -= row.size();
      pages.back().replace(top, row.size(), row);
      // The first row lies at the very end of the page: a row of 21 bytes in Jet 4 gets the offset
      // 4075.
      put(pages.back(), rowTable(count), static_cast<uint32_t>(top), 2);
      ++count;
    }
    finish();
    return pages;
  }

  std::string emptyDataPage(uint32_t owner) const {
    std::string page(format_.pageSize, '\0');
    page[0] = 0x01;
    page[1] = 0x01;
    // The owner is the page number of the table's definition, or 0 for the page of usage maps.
    put(page, 4, owner, 4);
    return page;
  }

  // A page usage map stored in a row: type 0, first page 0, one bit per page.
  std::string usageMap(const std::vector<uint32_t>& pagesUsed, uint32_t pageCount) const {
    // Bits begin at byte 5, so page 9 is bit 1 of byte 6.
    std::string map(std::max<std::size_t>(format_.usageMapSize, 5 + (pageCount + 7) / 8), '\0');
    for (uint32_t page : pagesUsed)
      map[5 + page / 8] = static_cast<char>(map[5 + page / 8] | (1 << (page % 8)));
    return map;
  }

 private:
  // The end of a table of `rows` entries, and so also the place of the entry with that index. The
  // 2 skips the row count.
  std::size_t rowTable(std::size_t rows) const { return format_.rowCountOffset + 2 + 2 * rows; }

  const Format& format_;
  std::string& error_;
};

// Days as Access counts them, with 1899-12-30 as day 0 and 1970-01-01 as day 25569, in UTC.
double now() {
  return static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
}

std::vector<uint32_t> pageRange(uint32_t first, std::size_t count) {
  std::vector<uint32_t> pages;
  for (std::size_t i = 0; i < count; ++i) pages.push_back(first + static_cast<uint32_t>(i));
  return pages;
}

}  // namespace

// A version other than Jet 3 is written as Jet 4. `file` is assigned only at the end, so a failure
// leaves it unchanged.
bool buildDictionaryFile(const std::vector<db::DictionaryRecord>& records,
                         const WriteOptions& options, std::string& file, std::string& error) {
  const Format& format = options.version == db::kJet3 ? kJet3Format : kJet4Format;
  Writer writer(format, error);

  const std::vector<Column> catalogColumns = {
      {"Id", kLongInteger, 4, true},
      {"ParentId", kLongInteger, 4, true},
      {"Name", kTextType, static_cast<uint16_t>(format.wide() ? 510 : 255), false},
      {"Type", kInteger, 2, true},
      {"Flags", kLongInteger, 4, true},
      {"LvProp", kLongBinary, 0, false}};
  const uint16_t textSize = format.wide() ? 510 : 255;
  const std::vector<Column> tableColumns = {{"中文名称", kTextType, textSize, false},
                                            {"英文名称", kTextType, textSize, false}};
  const std::string tableName = "命令表";

  std::vector<std::string> rows;
  for (const db::DictionaryRecord& record : records) {
    const auto key = writer.textField(record.chineseName);
    if (!key) return false;
    const auto value = writer.textField(record.englishName);
    if (!value) return false;
    const auto row = writer.rowBytes(tableColumns, {*key, *value});
    if (!row) return false;
    rows.push_back(*row);
  }

  // Pages: 0 header, 1 usage maps, 2 catalog definition, 3 catalog data, then the table's
  // definition and data.
  const uint32_t tablePage = kCatalogPage + 2;
  // The table's definition is page 4 because the two catalog rows fit one data page; a catalog
  // that spills over would need a later page here. With two data pages the count is 4 + 1 + 2 = 7.
  std::vector<std::string> tableData = writer.dataPages(rows, tablePage);
  const auto pageCount = static_cast<uint32_t>(tablePage + 1 + tableData.size());

  std::vector<std::string> catalogRows;
  // The Id of a catalog row is the page number of the table's definition, which is how the table
  // is found.
  for (const auto& [page, name, flags] :
       {std::tuple{kCatalogPage, std::string("MSysObjects"), kSystemObject},
        std::tuple{tablePage, tableName, uint32_t{0}}}) {
    const auto storedName = writer.textField(name);
    if (!storedName) return false;
    const auto row =
        writer.rowBytes(catalogColumns, {number(page, 4), number(kTablesContainer, 4), *storedName,
                                         number(1, 2), number(flags, 4), std::nullopt});
    if (!row) return false;
    catalogRows.push_back(*row);
  }
  std::vector<std::string> catalogData = writer.dataPages(catalogRows, kCatalogPage);

  const auto catalogUsed = pageRange(kCatalogPage + 1, catalogData.size());
  const auto tableUsed = pageRange(tablePage + 1, tableData.size());
  // The order is fixed by the mapRow calls below: row 0 marks every page of the file, rows 1 and 2
  // belong to the catalog, rows 3 and 4 to the table.
  std::vector<std::string> maps = {
      writer.usageMap(pageRange(0, pageCount), pageCount), writer.usageMap(catalogUsed, pageCount),
      writer.usageMap(catalogUsed, pageCount), writer.usageMap(tableUsed, pageCount),
      writer.usageMap(tableUsed, pageCount)};
  std::vector<std::string> mapPage = writer.dataPages(maps, 0);
  // mapRow can name only page 1, so all five maps must share it. They grow with the file, and in
  // Jet 4 they fit up to 6472 pages.
  if (mapPage.size() != 1) {
    error = "too many pages for one page of usage maps";
    return false;
  }
  // The row goes in the low byte and the page above it: row 3 becomes 0x103.
  auto mapRow = [](uint32_t row) { return (kUsageMapPage << 8) | row; };

  const auto catalogDefinition =
      writer.definitionPage(true, catalogColumns, catalogRows.size(), mapRow(1), mapRow(2));
  const auto tableDefinition =
      writer.definitionPage(false, tableColumns, rows.size(), mapRow(3), mapRow(4));
  if (!catalogDefinition || !tableDefinition) return false;

  std::string header(format.pageSize, '\0');
  header[1] = 0x01;
  header.replace(4, 15, "Standard Jet DB");
  header[0x14] = static_cast<char>(format.version);
  put(header, format.wide() ? 0x6e : 0x3a, kGeneralSortOrder, 2);
  std::string password;
  // An empty password skips the conversion and is passed on empty.
  if (!options.password.empty()) {
    const auto stored =
        db::convertCharset(options.password, "UTF-8", format.wide() ? "UTF-16LE" : "CP936");
    if (!stored) {
      error = "the password cannot be stored in this file format";
      return false;
    }
    password = *stored;
  }
  // A date of zero stands for the current time.
  const double created = options.creationDate != 0 ? options.creationDate : now();
  if (!db::writeAccessHeader(header, kSimplifiedChinese, created, password)) {
    error = "the password is longer than 20 characters";
    return false;
  }

  // Page n must begin at n times the page size, so every piece is exactly one page long and the
  // order follows the page numbers used above.
  file = header + mapPage.front() + *catalogDefinition;
  for (const std::string& page : catalogData) file += page;
  file += *tableDefinition;
  for (const std::string& page : tableData) file += page;
  return true;
}

}  // namespace cmdsql::dict
