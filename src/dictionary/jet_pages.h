// The pages of a Jet file and the rows on them: row slots, moved rows and usage maps.
//
// A data page starts 01 01, two bytes of free space and the owner, the definition page of the
// table it belongs to (or "LVAL" on a page of long values).  Its row count is followed by one
// 2-byte offset per row: row i runs from its offset to the offset of row i - 1 (row 0 to the end
// of the page).  The top bits of an offset are flags: both set, a deleted row; 0x4000 alone, a
// row moved elsewhere, of which the slot keeps a 4-byte pointer; 0x8000 alone, the row itself at
// its new place, reached through that pointer.
#ifndef CMDSQL_DICTIONARY_JET_PAGES_H_
#define CMDSQL_DICTIONARY_JET_PAGES_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dictionary/jet_format.h"
#include "platform/file.h"

namespace cmdsql::dictionary::jet {

// The pages of a file, decoded with the database key: all in memory, or read from an open file
// the first time each is asked for and kept while the store lives.
class PageStore {
 public:
  // `bytes` holds whole pages, not yet decoded.
  PageStore(std::string bytes, std::size_t pageSize, uint32_t databaseKey);
  // The file holds `size / pageSize` whole pages.
  PageStore(std::unique_ptr<platform::ReadableFile> file, std::size_t pageSize,
            uint32_t databaseKey);

  uint32_t count() const { return count_; }
  uint64_t fileSize() const { return static_cast<uint64_t>(count_) * pageSize_; }

  // Page `number`, decoded; nullopt outside the file or when it cannot be read.  The view stays
  // valid while the store lives.
  std::optional<std::string_view> page(uint32_t number) const;

 private:
  std::size_t pageSize_;
  uint32_t databaseKey_;
  uint32_t count_;
  std::string bytes_;  // in memory: every page, decoded
  std::unique_ptr<platform::ReadableFile> file_;
  mutable std::unordered_map<uint32_t, std::string> read_;  // from the file: the pages read
};

enum class SlotKind { Row, Deleted, Moved, MovedHere };

struct Slot {
  SlotKind kind;
  std::string_view bytes;  // the row; for kMoved the pointer's 4 bytes
};

class Pages {
 public:
  // `store` outlives the object.
  Pages(const PageStore& store, const Format& format)
      : store_(store), format_(format), count_(store.count()) {}

  const Format& format() const { return format_; }
  uint32_t count() const { return count_; }
  uint64_t fileSize() const { return store_.fileSize(); }

  // Page `number`; nullopt for page 0 (the header) and pages outside the file.
  std::optional<std::string_view> page(uint32_t number) const;

  // The data page `number` when it belongs to `owner` (kLongValueOwner for long values).
  std::optional<std::string_view> dataPage(uint32_t number, uint32_t owner) const;

  // The number of row slots of a data page; nullopt when its offset table leaves the page.
  std::optional<std::size_t> slotCount(std::string_view data) const;

  // Slot `row` of a data page; nullopt when its offsets are damaged.
  std::optional<Slot> slot(std::string_view data, std::size_t row) const;

  // The row that `pointer` names on a page of `owner`, following moves; nullopt when the
  // pointer or a move leads outside the owner's pages, to a deleted row, to a row not marked as
  // moved there (after a move, or when `moved` says the pointer is that of a moved row) or in a
  // circle.
  std::optional<std::string_view> row(RowPointer pointer, uint32_t owner, bool moved = false) const;

  // The row `pointer` names on any data page, as it lies (for usage maps).
  std::optional<std::string_view> rowInPlace(RowPointer pointer) const;

  // Calls `use` with every page the usage map at `map` lists, in ascending order, until it
  // returns false.  False when the map is damaged or lists a page outside the file.
  bool forEachMappedPage(RowPointer map, const std::function<bool(uint32_t)>& use) const;

 private:
  const PageStore& store_;
  const Format& format_;
  uint32_t count_;
};

// The file with every page but the header decoded with the database key (RC4 keyed with the
// key XOR the page number, as four little-endian bytes).  A key of 0 leaves the pages as they are.
std::string decodePages(std::string file, uint32_t databaseKey, std::size_t pageSize);
// One page, number `number`, decoded in place.
void decodePage(char* page, uint32_t number, uint32_t databaseKey, std::size_t pageSize);

}  // namespace cmdsql::dictionary::jet

#endif  // CMDSQL_DICTIONARY_JET_PAGES_H_
