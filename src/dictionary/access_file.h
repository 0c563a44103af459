// Reading the tables of an Access database file (Jet 3, Access 95/97; Jet 4, Access 2000-2003).
//
// An AccessFile is an open file, read by pages as they are needed; the header page decides
// whether it is an Access file before anything more is read.  It lists the user tables and reads
// the Text and Memo columns of a table, with the texts converted to the caller's code page.  What
// it reads is what files that Access wrote and people edited hold:
//   - the catalog MSysObjects and each table's definition, also when it runs over several pages;
//   - a table's data pages from its usage map (inline or through bitmap pages), never by looking
//     for pages that name the table as owner (pages a table no longer uses keep that name);
//   - rows moved to another page (followed from the slot that points to them), deleted rows,
//     deleted columns, and rows written before a column was added (the new column is NULL);
//   - Jet 3 rows longer than 256 bytes (their offsets carry a table of jumps);
//   - Memo values kept in the row, on one other page, or in a chain of pages;
//   - Jet 4 text, compressed or not (UTF-16LE), and Jet 3 text in the file's code page;
//   - pages encoded with the database key of the header.
// Whatever else it meets it refuses with a reason: other formats (.accdb), damaged pages,
// structures that point outside the file or in a circle.  It never reads outside the file, and
// every loop over the file's structures is bounded by the file's size.
//
// Jet 3 text is read in the code page of the header, except that the "General" code page 1252
// (and 0, no code page) is read as `generalCodePage`: files made on Simplified Chinese systems
// say 1252 and hold GBK.  A text that does not convert to the output code page is a failure of
// the read, never a changed text.
//
// A database password does not change how a file is stored; reading does not need it.
// passwordOpens() tells whether a password opens the file as Access would.
//
// Code pages are numbered as Windows numbers them: 936 GBK, 1252 Western, 65001 UTF-8, and so on.
//
// Choices:
// - Code page 0 in a Jet 3 header (no code page) is read like 1252, the general code page.
// - The pointer of a moved row must lead, in at most 8 moves, to a row of the same table that is
//   marked as moved there, and no two pointers to the same row; anything else is damage.
// - Damage is refused with a reason that names the page: a usage map that lists a page outside
//   the file (the file was cut short) or a page that is not a data page of its table (zeroed,
//   overwritten, or another table's), a row outside its page, a table whose rows do not add up
//   to the number its definition gives.  Access keeps all of these exact, so a file that breaks
//   them is read short or with another table's rows, never as it was.
// - Memo values: one whole row of long values must be exactly the value's length, and a chain
//   must add up to it exactly.
// - Jet 4 text of an odd number of bytes is damage; in compressed text a last odd byte is
//   dropped, as the compression leaves it.
// - User tables are the catalog's tables without the system flags 0x80000002.
#ifndef CMDSQL_DICTIONARY_ACCESS_FILE_H_
#define CMDSQL_DICTIONARY_ACCESS_FILE_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/access_header.h"
#include "platform/code_page.h"

namespace cmdsql::dictionary::jet {
class PageStore;
}

namespace cmdsql::dictionary {

using platform::CodePageConverter;
using platform::convertCodePage;
using platform::kCodePageGbk;
using platform::kCodePageUtf16;
using platform::kCodePageUtf8;
using platform::kCodePageWestern;

struct AccessReadOptions {
  unsigned outputCodePage = kCodePageUtf8;  // of every text handed out, names included
  unsigned generalCodePage = kCodePageGbk;  // Jet 3 text of files whose header says 1252 or 0
  bool operator==(const AccessReadOptions&) const = default;
};

// The code page the texts of a file with this header are stored in: for Jet 3 the header's (or
// the general one, see above), for Jet 4 UTF-16 (1200).
unsigned accessTextCodePage(const AccessHeader& header, const AccessReadOptions& options);

// True when `password` (UTF-8) opens a file with this header: it equals the stored password,
// or the file has none.
bool accessPasswordOpens(const AccessHeader& header, std::string_view password,
                         const AccessReadOptions& options);

// One value of a Text or Memo column; nullopt is NULL.
using AccessValue = std::optional<std::string>;

struct AccessTextColumns {
  std::vector<std::string> names;              // the columns read, by column number
  std::vector<std::vector<AccessValue>> rows;  // one value per column of `names`
};

class AccessFile {
 public:
  // The file at `path` (UTF-8), read by pages as they are needed.  nullopt, with the reason in
  // `error` when given, when it cannot be read or is not an Access file of a format this reader
  // reads ("no such file", "cannot be read: ...", "not an Access database file", ...).
  static std::optional<AccessFile> open(const std::string& path, std::string* error = nullptr);
  // The same for bytes already in memory.
  static std::optional<AccessFile> fromBytes(std::string bytes, std::string* error = nullptr);

  const AccessHeader& header() const { return header_; }

  unsigned textCodePage(const AccessReadOptions& options) const {
    return accessTextCodePage(header_, options);
  }
  bool passwordOpens(std::string_view password, const AccessReadOptions& options = {}) const {
    return accessPasswordOpens(header_, password, options);
  }

  // The names of the user tables (not the system tables MSys*), in catalog order.
  std::optional<std::vector<std::string>> userTables(const AccessReadOptions& options = {},
                                                     std::string* error = nullptr) const;

  // Every Text and Memo column of the user table `table` (ASCII letter case ignored) and the
  // values of every row.  Rows come in the order of the table's pages and slots; a moved row
  // comes where its slot is.
  std::optional<AccessTextColumns> readTextColumns(std::string_view table,
                                                   const AccessReadOptions& options = {},
                                                   std::string* error = nullptr) const;

  // Every column of the user table `table` and the values of every row, as texts: Text and Memo
  // in the output code page, the other types as jet/jet_values.h writes them (a Boolean is 1 or
  // 0, never NULL; Binary and OLE Object values are the empty text).
  std::optional<AccessTextColumns> readAllColumns(std::string_view table,
                                                  const AccessReadOptions& options = {},
                                                  std::string* error = nullptr) const;

  // The values of the named Text or Memo columns (names in the output code page, ASCII letter
  // case ignored), in the order given; a column that is missing or of another type is an error.
  std::optional<std::vector<std::vector<AccessValue>>> readColumns(
      std::string_view table, const std::vector<std::string>& columns,
      const AccessReadOptions& options = {}, std::string* error = nullptr) const;

  // The same row by row, without keeping the rows: `use` gets the values of each row in turn
  // (it may move them away) and returns false to stop, which fails the read.  False, with the
  // reason in `error` when given, where readColumns gives nullopt.
  bool forEachRowOfColumns(std::string_view table, const std::vector<std::string>& columns,
                           const std::function<bool(std::vector<AccessValue>&)>& use,
                           const AccessReadOptions& options = {},
                           std::string* error = nullptr) const;

 private:
  AccessFile(std::shared_ptr<const jet::PageStore> pages, AccessHeader header)
      : pages_(std::move(pages)), header_(std::move(header)) {}

  std::optional<AccessTextColumns> readTable(std::string_view table, bool everyColumn,
                                             const AccessReadOptions& options,
                                             std::string* error) const;

  std::shared_ptr<const jet::PageStore> pages_;  // encoded pages decoded as they are read
  AccessHeader header_;
};

}  // namespace cmdsql::dictionary

#endif  // CMDSQL_DICTIONARY_ACCESS_FILE_H_
