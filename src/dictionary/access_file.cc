/*
 * Opens Jet database files and turns their tables into texts in the caller's code page. Both ways
 * of opening check the header first and then hand the bytes or the file to a page store that the
 * AccessFile keeps. Each read starts afresh from that store: it reads the catalog, finds the
 * table's definition page by name, reads the definition and then walks the rows. Names are
 * compared in UTF-16, whatever the file and the caller use, and texts pass through one Texts
 * object per call. A failure at any step ends the read with a reason and no partial result, though
 * a row callback may already have had earlier rows.
 */
#include "dictionary/access_file.h"

#include <algorithm>

#include "dictionary/jet_table.h"
#include "dictionary/jet_values.h"
#include "platform/file.h"

namespace cmdsql::dictionary {
namespace {

// Both marks are compared at offset 4 of the file, without a terminating zero.
constexpr std::string_view kJetMagic("Standard Jet DB", 15);
constexpr std::string_view kAceMagic("Standard ACE DB", 15);
constexpr int16_t kCatalogTypeTable = 1;
// Catalog flags of the system tables (MSys*) and of hidden system objects.
constexpr uint32_t kSystemFlags = 0x80000002;

// Only records the reason, and does nothing when the caller passed no `error`; the caller still
// has to return its own failure value.
void fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
}

// Every version but kJet3 gets the Jet 4 format, so the version must have been checked first, as
// checkedHeader() does.
const jet::Format& formatOf(const AccessHeader& header) {
  return header.version == kJet3 ? jet::kJet3 : jet::kJet4;
}

// UTF-16LE texts equal when ASCII letter case is ignored.
bool sameNameUtf16(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.size() % 2 != 0) return false;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); i += 2) {
    // Letter case is folded only where the high byte of both characters is zero. Bytes 41 00 and
    // 61 00 ("A" and "a") are equal, but 41 01 and 61 01 are two other letters that share those
    // low bytes and must stay different.
    const bool ascii = a[i + 1] == '\0' && b[i + 1] == '\0';
    if (ascii ? fold(a[i]) != fold(b[i]) : a.compare(i, 2, b, i, 2) != 0) return false;
  }
  return true;
}

// The file's texts in one code page: stored texts to the output, and to UTF-16 for names.
class Texts {
 public:
  // The three converters are set up once and serve every name and value of a call. Any stored code
  // page other than UTF-16 counts as Jet 3 here, because accessTextCodePage() gives UTF-16 for Jet
  // 4.
  Texts(unsigned textCodePage, unsigned outputCodePage)
      : from_(textCodePage),
        to_(outputCodePage),
        toOutput_(textCodePage, outputCodePage),
        toUtf16_(textCodePage, kCodePageUtf16),
        outputToUtf16_(outputCodePage, kCodePageUtf16),
        jet3_(textCodePage != kCodePageUtf16) {}

  std::optional<std::string> output(const jet::StoredText& text) {
    return toOutput_.convert(text.bytes);
  }
  std::optional<std::string> utf16(const jet::StoredText& text) {
    // Jet 4 texts are UTF-16 already and are handed back unchanged, so only Jet 3 texts can fail
    // to convert here.
    return jet3_ ? toUtf16_.convert(text.bytes) : std::optional(text.bytes);
  }
  std::optional<std::string> utf16FromOutput(std::string_view text) {
    return outputToUtf16_.convert(text);
  }
  std::string conversion() const {
    return "from code page " + std::to_string(from_) + " to " + std::to_string(to_);
  }

 private:
  unsigned from_;
  unsigned to_;
  CodePageConverter toOutput_;
  CodePageConverter toUtf16_;
  CodePageConverter outputToUtf16_;
  bool jet3_;
};

// One table of the catalog. The name stays as stored, so that a lookup by name does not depend on
// whether it converts to the output code page; `flags` stays 0 when the file gives none.
struct CatalogEntry {
  jet::StoredText name;
  uint32_t page = 0;
  uint32_t flags = 0;
};

// Bytes as UTF-16LE, each one a character of its own (right for ASCII).
std::string widenBytes(std::string_view bytes) {
  std::string wide;
  // The zero byte goes after the character because UTF-16LE puts the low byte first: "Id" becomes
  // 49 00 64 00.
  for (char c : bytes) (wide += c) += '\0';
  return wide;
}

// The column called `ascii`, for the catalog's own columns, whose names are ASCII.
const jet::Column* columnNamed(const std::vector<jet::Column>& columns, std::string_view ascii,
                               bool jet4) {
  for (const jet::Column& column : columns) {
    // A column whose name cannot be read is passed over, so it shows up as a missing column, which
    // readCatalog() judges.
    const auto name = jet::storedText(column.storedName, jet4);
    if (name && sameNameUtf16(jet4 ? name->bytes : widenBytes(name->bytes), widenBytes(ascii))) {
      return &column;
    }
  }
  return nullptr;
}

// The tables the catalog MSysObjects (defined on page 2) lists, in its order.
std::optional<std::vector<CatalogEntry>> readCatalog(const jet::Pages& pages, std::string* error) {
  std::string reason;
  const auto catalog = jet::Table::read(pages, jet::kCatalogPage, reason);
  if (!catalog) {
    fail(error, "no catalog: " + reason);
    return std::nullopt;
  }
  const bool jet4 = pages.format().jet4;
  const auto& columns = catalog->definition().columns;
  const jet::Column* id = columnNamed(columns, "Id", jet4);
  const jet::Column* name = columnNamed(columns, "Name", jet4);
  const jet::Column* type = columnNamed(columns, "Type", jet4);
  const jet::Column* flags = columnNamed(columns, "Flags", jet4);
  // Flags may be absent, and its tables then count as having no flags, but the other three columns
  // are needed. The types are checked here because the row callback below takes the values as
  // integers of 4 and 2 bytes.
  if (id == nullptr || name == nullptr || type == nullptr || id->type != jet::kTypeLong ||
      name->type != jet::kTypeText || type->type != jet::kTypeInteger ||
      (flags != nullptr && flags->type != jet::kTypeLong)) {
    fail(error, "no catalog: the columns of MSysObjects are not the known ones");
    return std::nullopt;
  }
  // A row holds its values in the order of the definition's columns, so a column's distance from
  // the start of the vector is its index in the row. This works only for pointers into `columns`,
  // as columnNamed() returns them.
  auto at = [&](const jet::Column* column) { return column - columns.data(); };
  std::vector<CatalogEntry> entries;
  bool damaged = false;
  const bool read = catalog->forEachRow(
      [&](const jet::RowValues& row) {
        const auto& idValue = row[at(id)];
        const auto& nameValue = row[at(name)];
        const auto& typeValue = row[at(type)];
        // A row with a NULL or a value of the wrong size is skipped, not treated as damage;
        // returning true goes on to the next row.
        if (!idValue || !nameValue || !typeValue || idValue->size() != 4 ||
            typeValue->size() != 2) {
          return true;
        }
        if (static_cast<int16_t>(jet::readUint(*typeValue, 0, 2)) != kCatalogTypeTable) return true;
        auto text = catalog->text(*name, *nameValue);
        // The callback can only stop the walk, not say why, so the flag carries the cause to the
        // check after the loop.
        damaged = !text;
        if (damaged) return false;
        // The low 24 bits of Id are the table's definition page: an Id of 0x0F000012 gives page
        // 0x12, which is 18.
        CatalogEntry entry{std::move(*text), jet::readUint(*idValue, 0, 4) & 0x00ffffff, 0};
        // The conditional makes a temporary optional, and binding it to a const reference keeps it
        // alive to the end of the callback.
        const auto& flagsValue = flags != nullptr ? row[at(flags)] : std::nullopt;
        if (flagsValue && flagsValue->size() == 4) entry.flags = jet::readUint(*flagsValue, 0, 4);
        entries.push_back(std::move(entry));
        return true;
      },
      reason);
  // `damaged` is tested on its own, so a bad name fails the read whatever forEachRow() returns
  // after being stopped.
  if (!read || damaged) {
    fail(error, "damaged catalog: " + (damaged ? std::string("a table name") : reason));
    return std::nullopt;
  }
  return entries;
}

// The definition page of the table called `table` (in the output code page).
std::optional<uint32_t> findTable(const std::vector<CatalogEntry>& catalog, std::string_view table,
                                  Texts& texts, std::string* error) {
  // A name that does not convert to UTF-16 cannot match, so it ends in the same "no table" reason.
  // Otherwise the first match in catalog order wins.
  const auto wanted = texts.utf16FromOutput(table);
  if (wanted) {
    for (const CatalogEntry& entry : catalog) {
      const auto name = texts.utf16(entry.name);
      if (name && sameNameUtf16(*name, *wanted)) return entry.page;
    }
  }
  fail(error, "no table " + std::string(table));
  return std::nullopt;
}

}  // namespace

namespace {

// The header of a file of `size` bytes from its first bytes (at most a page), checked: an Access
// file of a format this reader reads, of whole pages, with a catalog.
std::optional<AccessHeader> checkedHeader(std::string_view first, uint64_t size,
                                          std::string* error) {
  // The newer format is looked for first, so that such a file gets a reason of its own instead of
  // the general one below. The size test needs 4 + 15 = 19 bytes before the compare.
  if (first.size() >= 4 + kAceMagic.size() && first.compare(4, kAceMagic.size(), kAceMagic) == 0) {
    fail(error, "an Access 2007 or later file (.accdb), which this reader does not read");
    return std::nullopt;
  }
  auto header = readAccessHeader(first);
  if (!header || first.compare(4, kJetMagic.size(), kJetMagic) != 0) {
    fail(error, "not an Access database file");
    return std::nullopt;
  }
  if (header->version != kJet3 && header->version != kJet4) {
    fail(error, "an Access format (version " + std::to_string(header->version) +
                    ") this reader does not read");
    return std::nullopt;
  }
  // The page size depends on the version, so this follows the version check. Pages count from 0
  // and the catalog is page 2: a file of two pages has only pages 0 and 1 and is refused, and
  // three pages are the least accepted.
  const std::size_t pageSize = formatOf(*header).pageSize;
  if (size % pageSize != 0 || size / pageSize <= jet::kCatalogPage) {
    fail(error, "damaged: not whole pages, or too few (truncated?)");
    return std::nullopt;
  }
  return header;
}

}  // namespace

std::optional<AccessFile> AccessFile::open(const std::string& path, std::string* error) {
  std::string reason;
  std::unique_ptr<platform::ReadableFile> file = platform::openReadableFile(path, reason);
  if (!file) {
    fail(error, reason);
    return std::nullopt;
  }
  // The first page is read alone: a file that is not an Access file costs no more.
  std::string first(static_cast<std::size_t>(std::min<uint64_t>(file->size(), jet::kJet4.pageSize)),
                    '\0');
  if (!file->read(0, first.size(), first.data())) {
    fail(error, "cannot be read: an error reading its first page");
    return std::nullopt;
  }
  const auto header = checkedHeader(first, file->size(), error);
  if (!header) return std::nullopt;
  const std::size_t pageSize = formatOf(*header).pageSize;
  // The store takes over the open file, so the size is asked for before this move. Copies of an
  // AccessFile share the one store.
  return AccessFile(
      std::make_shared<const jet::PageStore>(std::move(file), pageSize, header->databaseKey),
      *header);
}

std::optional<AccessFile> AccessFile::fromBytes(std::string bytes, std::string* error) {
  // The view into `bytes` is used only inside this call and must not outlive it, since the bytes
  // are moved into the store below. For fewer bytes than a page, substr gives what there is.
  const auto header =
      checkedHeader(std::string_view(bytes).substr(0, jet::kJet4.pageSize), bytes.size(), error);
  if (!header) return std::nullopt;
  const std::size_t pageSize = formatOf(*header).pageSize;
  return AccessFile(
      std::make_shared<const jet::PageStore>(std::move(bytes), pageSize, header->databaseKey),
      *header);
}

unsigned accessTextCodePage(const AccessHeader& header, const AccessReadOptions& options) {
  // With the default options a Jet 3 header that says 1252 gives 936, one that says 1251 gives
  // 1251, and a Jet 4 header gives 1200 whatever code page it names.
  if (header.version != kJet3) return kCodePageUtf16;
  if (header.codePage == 0 || header.codePage == kCodePageWestern) return options.generalCodePage;
  return header.codePage;
}

bool accessPasswordOpens(const AccessHeader& header, std::string_view password,
                         const AccessReadOptions& options) {
  // Without a stored password every password opens the file, the empty one included. Otherwise the
  // given one is converted to the code page of the file's texts before the comparison, and one
  // that does not convert does not open it.
  if (header.storedPassword.empty()) return true;
  const auto stored = convertCodePage(password, kCodePageUtf8, accessTextCodePage(header, options));
  return stored && accessPasswordMatches(header, *stored);
}

std::optional<std::vector<std::string>> AccessFile::userTables(const AccessReadOptions& options,
                                                               std::string* error) const {
  const jet::Pages pages(*pages_, formatOf(header_));
  const auto catalog = readCatalog(pages, error);
  if (!catalog) return std::nullopt;
  Texts texts(textCodePage(options), options.outputCodePage);
  std::vector<std::string> names;
  for (const CatalogEntry& entry : *catalog) {
    // Either of the two bits is enough to leave a table out: 0x80000000 alone or 0x2 alone.
    if ((entry.flags & kSystemFlags) != 0) continue;
    auto name = texts.output(entry.name);
    // One name that does not convert fails the whole list, so a caller never gets a list that
    // silently lacks a table.
    if (!name) {
      fail(error, "a table name that does not convert to code page " +
                      std::to_string(options.outputCodePage));
      return std::nullopt;
    }
    names.push_back(std::move(*name));
  }
  return names;
}

namespace {

// Decides which values are converted between code pages, which columns readTextColumns() keeps,
// and which ones a caller of readColumns() may name.
bool isTextOrMemo(const jet::Column& column) {
  return column.type == jet::kTypeText || column.type == jet::kTypeMemo;
}

// The rows of `columns` (positions in the table's columns) as texts: Text and Memo values in the
// output code page, the others as jet::formatValue writes them.
// Each row goes to `use` as it is read, in one vector of values reused from row to row.
bool readTexts(const jet::Table& table, const std::vector<std::size_t>& columns, Texts& texts,
               const std::function<bool(std::vector<AccessValue>&)>& use, std::string* error) {
  // Counts the rows handed over by the table from 1, for the reasons only; it is not a slot or
  // page number.
  std::size_t rowNumber = 0;
  std::string reason;
  const auto& definition = table.definition().columns;
  std::vector<AccessValue> values;
  const bool read = table.forEachRow(
      [&](const jet::RowValues& row) {
        ++rowNumber;
        // `use` may have moved the vector away, and clear() brings it back to a known empty state
        // before it is filled again.
        values.clear();
        for (std::size_t column : columns) {
          const jet::Column& type = definition[column];
          if (!row[column]) {
            // A Boolean's value is its bit of the null mask: clear is false, not NULL.
            if (type.type == jet::kTypeBoolean) {
              values.emplace_back("0");
            } else {
              // An empty optional is NULL, which stays distinct from a text of no characters.
              values.emplace_back();
            }
            continue;
          }
          if (!isTextOrMemo(type)) {
            auto value = jet::formatValue(type, *row[column]);
            if (!value) {
              reason = "row " + std::to_string(rowNumber) + ": a damaged value";
              return false;
            }
            values.push_back(std::move(value));
            continue;
          }
          const auto stored = table.text(definition[column], *row[column]);
          // Two failures meet in an empty `text`: no `stored` means the value could not be read
          // from the file, while a `stored` without `text` means it was read but does not convert.
          // The reason below tells them apart.
          auto text = stored ? texts.output(*stored) : std::nullopt;
          if (!text) {
            const auto name = jet::storedText(definition[column].storedName, table.jet4());
            // The column's name may fail to convert just like its value, and the reason then shows
            // "?" in its place.
            const auto shown = name ? texts.output(*name) : std::nullopt;
            reason = "row " + std::to_string(rowNumber) + ", column " + shown.value_or("?") + ": " +
                     (stored ? "a text that does not convert " + texts.conversion()
                             : std::string("a damaged value"));
            return false;
          }
          values.push_back(std::move(text));
        }
        if (!use(values)) {
          reason = "the reading was stopped";
          return false;
        }
        return true;
      },
      reason);
  // The callback leaves a reason each time it stops, so a filled reason counts as failure even if
  // forEachRow() itself returns true after a stop.
  if (!read || !reason.empty()) {
    fail(error, reason);
    return false;
  }
  return true;
}

// The same, every row kept.
std::optional<std::vector<std::vector<AccessValue>>> readTexts(
    const jet::Table& table, const std::vector<std::size_t>& columns, Texts& texts,
    std::string* error) {
  std::vector<std::vector<AccessValue>> rows;
  const bool read = readTexts(
      table, columns, texts,
      [&](std::vector<AccessValue>& values) {
        // Moving avoids a copy of every text; the reading function clears the vector before it
        // fills the next row.
        rows.push_back(std::move(values));
        return true;
      },
      error);
  if (!read) return std::nullopt;
  return rows;
}

// The table called `name` (in the output code page) of the catalog.
std::optional<jet::Table> tableNamed(const jet::Pages& pages, std::string_view name, Texts& texts,
                                     std::string* error) {
  // Three steps, each needing the one before: the catalog, the page that the name stands for, and
  // the definition on that page. `error` gets the reason of the step that failed.
  const auto catalog = readCatalog(pages, error);
  if (!catalog) return std::nullopt;
  const auto page = findTable(*catalog, name, texts, error);
  if (!page) return std::nullopt;
  std::string reason;
  auto table = jet::Table::read(pages, *page, reason);
  if (!table) fail(error, reason);
  return table;
}

}  // namespace

std::optional<AccessTextColumns> AccessFile::readTextColumns(std::string_view table,
                                                             const AccessReadOptions& options,
                                                             std::string* error) const {
  return readTable(table, false, options, error);
}

std::optional<AccessTextColumns> AccessFile::readAllColumns(std::string_view table,
                                                            const AccessReadOptions& options,
                                                            std::string* error) const {
  return readTable(table, true, options, error);
}

std::optional<AccessTextColumns> AccessFile::readTable(std::string_view table, bool everyColumn,
                                                       const AccessReadOptions& options,
                                                       std::string* error) const {
  const jet::Pages pages(*pages_, formatOf(header_));
  Texts texts(textCodePage(options), options.outputCodePage);
  const auto read = tableNamed(pages, table, texts, error);
  if (!read) return std::nullopt;
  AccessTextColumns result;
  // Runs parallel to `result.names` and holds positions in the definition. For the columns Id
  // (Long), Name (Text) and Notes (Memo), a read of texts only gives positions 1 and 2, so the
  // first value of each row comes from position 1.
  std::vector<std::size_t> columns;
  const auto& definition = read->definition().columns;
  for (std::size_t i = 0; i < definition.size(); ++i) {
    if (!everyColumn && !isTextOrMemo(definition[i])) continue;
    const auto stored = jet::storedText(definition[i].storedName, pages.format().jet4);
    auto name = stored ? texts.output(*stored) : std::nullopt;
    // A column left out here would go unnoticed by the caller, so a name that does not convert
    // fails the read before any row is read.
    if (!name) {
      fail(error, "a column name that does not convert");
      return std::nullopt;
    }
    result.names.push_back(std::move(*name));
    columns.push_back(i);
  }
  auto rows = readTexts(*read, columns, texts, error);
  if (!rows) return std::nullopt;
  result.rows = std::move(*rows);
  return result;
}

std::optional<std::vector<std::vector<AccessValue>>> AccessFile::readColumns(
    std::string_view table, const std::vector<std::string>& columns,
    const AccessReadOptions& options, std::string* error) const {
  std::vector<std::vector<AccessValue>> rows;
  // Built on the row by row form, so both share the same name lookup and the same errors. Rows
  // gathered before a failure are dropped.
  const bool read = forEachRowOfColumns(
      table, columns,
      [&](std::vector<AccessValue>& values) {
        rows.push_back(std::move(values));
        return true;
      },
      options, error);
  if (!read) return std::nullopt;
  return rows;
}

bool AccessFile::forEachRowOfColumns(std::string_view table,
                                     const std::vector<std::string>& columns,
                                     const std::function<bool(std::vector<AccessValue>&)>& use,
                                     const AccessReadOptions& options, std::string* error) const {
  const jet::Pages pages(*pages_, formatOf(header_));
  Texts texts(textCodePage(options), options.outputCodePage);
  const auto read = tableNamed(pages, table, texts, error);
  if (!read) return false;
  const auto& definition = read->definition().columns;
  std::vector<std::size_t> positions;
  // All names are resolved before the first row is read, so `use` is not called at all when one is
  // wrong. A name given twice gets two positions, and its value comes twice in each row.
  for (const std::string& wanted : columns) {
    const auto wantedName = texts.utf16FromOutput(wanted);
    std::optional<std::size_t> found;
    // The search ends at the first match and does not start when the wanted name has no UTF-16
    // form. A stored name that does not convert is passed over, unlike in readTable(), because it
    // is not handed out.
    for (std::size_t i = 0; wantedName && !found && i < definition.size(); ++i) {
      const auto stored = jet::storedText(definition[i].storedName, pages.format().jet4);
      const auto name = stored ? texts.utf16(*stored) : std::nullopt;
      if (name && sameNameUtf16(*name, *wantedName)) found = i;
    }
    // A column of another type is refused with the same reason as a missing one.
    if (!found || !isTextOrMemo(definition[*found])) {
      fail(error, "no Text or Memo column " + wanted + " in table " + std::string(table));
      return false;
    }
    positions.push_back(*found);
  }
  // The positions follow the order of `columns`, not of the definition, and so do the values that
  // `use` gets.
  return readTexts(*read, positions, texts, use, error);
}

}  // namespace cmdsql::dictionary
