/*
 * Turns the bytes of a Jet file into decoded pages and finds rows on them. PageStore decodes
 * everything at construction or, given an open file, each page on first request. Pages works on
 * top of it: a page is checked for type and owner, its offset table is checked, and only then is a
 * row cut out or a move followed. Rows are views into the store's pages, not copies, and damage
 * comes back as nullopt or false.
 */
#include "dictionary/jet_pages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace cmdsql::dictionary::jet {
namespace {

// A move leads to the row itself at once in every file seen; a few more steps are allowed for
// rows moved again, and a longer chain is damage (or a circle).
constexpr int kMaxMoves = 8;

}  // namespace

void decodePage(char* page, uint32_t number, uint32_t databaseKey, std::size_t pageSize) {
  if (databaseKey == 0 || number == 0) return;
  // Every page has its own keystream, so one can be decoded without the others. Key 0x01020304 on
  // page 5 gives 0x01020301, that is the key bytes 01 03 02 01.
  const uint32_t value = databaseKey ^ number;
  const char key[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  rc4(std::string_view(key, 4), page, pageSize);
}

std::string decodePages(std::string file, uint32_t databaseKey, std::size_t pageSize) {
  // Only whole pages are decoded: of 10000 bytes with 4096-byte pages, page 1 is, and the bytes
  // from 8192 on stay as they are.
  for (std::size_t number = 1; databaseKey != 0 && (number + 1) * pageSize <= file.size();
       ++number) {
    decodePage(file.data() + number * pageSize, static_cast<uint32_t>(number), databaseKey,
               pageSize);
  }
  return file;
}

// Members are initialized in declaration order, so count_ must stay declared before bytes_ and
// file_: it takes the size before the argument is moved away.
PageStore::PageStore(std::string bytes, std::size_t pageSize, uint32_t databaseKey)
    : pageSize_(pageSize),
      databaseKey_(databaseKey),
      count_(static_cast<uint32_t>(std::min<uint64_t>(bytes.size() / pageSize, UINT32_MAX))),
      bytes_(decodePages(std::move(bytes), databaseKey, pageSize)) {}

PageStore::PageStore(std::unique_ptr<platform::ReadableFile> file, std::size_t pageSize,
                     uint32_t databaseKey)
    : pageSize_(pageSize),
      databaseKey_(databaseKey),
      count_(static_cast<uint32_t>(std::min<uint64_t>(file->size() / pageSize, UINT32_MAX))),
      file_(std::move(file)) {}

std::optional<std::string_view> PageStore::page(uint32_t number) const {
  if (number >= count_) return std::nullopt;
  if (!file_) return std::string_view(bytes_).substr(number * pageSize_, pageSize_);
  if (const auto found = read_.find(number); found != read_.end()) return found->second;
  std::string bytes(pageSize_, '\0');
  if (!file_->read(static_cast<uint64_t>(number) * pageSize_, pageSize_, bytes.data())) {
    return std::nullopt;
  }
  decodePage(bytes.data(), number, databaseKey_, pageSize_);
  // Map nodes stay put when the table grows, so views handed out earlier remain valid. A failed
  // read is not kept and is tried again at the next call.
  return read_.emplace(number, std::move(bytes)).first->second;
}

std::optional<std::string_view> Pages::page(uint32_t number) const {
  if (number == 0 || number >= count_) return std::nullopt;
  return store_.page(number);
}

std::optional<std::string_view> Pages::dataPage(uint32_t number, uint32_t owner) const {
  const auto bytes = page(number);
  if (!bytes || static_cast<uint8_t>((*bytes)[0]) != kDataPage || readUint(*bytes, 4, 4) != owner) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::size_t> Pages::slotCount(std::string_view data) const {
  const std::size_t count = readUint(data, format_.rowCountOffset, 2);
  // On a 4096-byte Jet 4 page the table starts at 14, so at most 2041 slots fit.
  if (format_.rowCountOffset + 2 + 2 * count > data.size()) return std::nullopt;
  return count;
}

std::optional<Slot> Pages::slot(std::string_view data, std::size_t row) const {
  const auto count = slotCount(data);
  if (!count || row >= *count) return std::nullopt;
  const std::size_t table = format_.rowCountOffset + 2;
  const auto entry = static_cast<uint16_t>(readUint(data, table + 2 * row, 2));
  const uint16_t flags = entry & kRowFlagMask;
  // Tested before the bounds, so a deleted slot with a useless offset is not damage.
  if (flags == kRowDeleted) return Slot{SlotKind::Deleted, {}};
  const std::size_t start = entry & kRowOffsetMask;
  // Rows fill the page from its end downwards. With offsets 4000 and 3900 on a 4096-byte page, row
  // 0 is 96 bytes and row 1 is 100. The previous offset loses its flags first, since a deleted or
  // moved row still bounds the next.
  const std::size_t end =
      row == 0 ? data.size() : readUint(data, table + 2 * (row - 1), 2) & kRowOffsetMask;
  // A row may not overlap the offset table or be empty.
  if (start < table + 2 * *count || start >= end || end > data.size()) return std::nullopt;
  const std::string_view bytes = data.substr(start, end - start);
  if (flags == kRowMoved) {
    if (bytes.size() < 4) return std::nullopt;
    return Slot{SlotKind::Moved, bytes.substr(0, 4)};
  }
  return Slot{flags == kRowMovedHere ? SlotKind::MovedHere : SlotKind::Row, bytes};
}

std::optional<std::string_view> Pages::row(RowPointer pointer, uint32_t owner, bool moved) const {
  for (int moves = 0; moves <= kMaxMoves; ++moves) {
    // The owner is checked again after each move, so a pointer cannot lead into another table's
    // rows.
    const auto data = dataPage(pointer.page, owner);
    if (!data) return std::nullopt;
    const auto found = slot(*data, pointer.row);
    if (!found || found->kind == SlotKind::Deleted) return std::nullopt;
    if (found->kind != SlotKind::Moved) {
      // A moved row is marked as such where it went; a pointer to any other row would read that
      // row twice.
      if ((moved || moves > 0) && found->kind != SlotKind::MovedHere) return std::nullopt;
      return found->bytes;
    }
    pointer = rowPointer(readUint(found->bytes, 0, 4));
  }
  return std::nullopt;
}

std::optional<std::string_view> Pages::rowInPlace(RowPointer pointer) const {
  const auto data = page(pointer.page);
  if (!data || static_cast<uint8_t>((*data)[0]) != kDataPage) return std::nullopt;
  const auto found = slot(*data, pointer.row);
  // A moved slot is refused because its four pointer bytes would be taken for a map.
  if (!found || (found->kind != SlotKind::Row && found->kind != SlotKind::MovedHere)) {
    return std::nullopt;
  }
  return found->bytes;
}

// The result is also true when `use` stopped the walk, so a caller that must tell the two apart
// keeps its own flag.
bool Pages::forEachMappedPage(RowPointer map, const std::function<bool(uint32_t)>& use) const {
  const auto bytes = rowInPlace(map);
  if (!bytes || bytes->empty()) return false;
  // Calls `use` for the set bits of `bitmap`, bit i standing for page `first + i`.
  auto walk = [&](std::string_view bitmap, uint64_t first, bool& stop) {
    for (std::size_t i = 0; i < bitmap.size() && !stop; ++i) {
      const auto bits = static_cast<uint8_t>(bitmap[i]);
      for (int bit = 0; bit < 8 && bits != 0 && !stop; ++bit) {
        if ((bits >> bit & 1) == 0) continue;
        // With `first` 100, a second byte of 0x05 stands for pages 108 and 110.
        const uint64_t number = first + 8 * i + static_cast<uint64_t>(bit);
        // Pages listed before the bad bit have already been passed to `use`.
        if (number >= count_) return false;
        stop = !use(static_cast<uint32_t>(number));
      }
    }
    return true;
  };
  bool stop = false;
  const uint8_t type = static_cast<uint8_t>((*bytes)[0]);
  if (type == 0) {
    if (bytes->size() < 5) return false;
    return walk(bytes->substr(5), readUint(*bytes, 1, 4), stop);
  }
  if (type != 1) return false;
  // Type 1: the page numbers of bitmap pages, each covering (page size - 4) * 8 pages.
  const uint64_t span = (format_.pageSize - 4) * 8;
  // An entry of 0 is skipped but still takes up its range: with 4096-byte pages each entry covers
  // 32736 pages, so entry 2 starts at page 65472 whatever the first two hold.
  for (std::size_t entry = 0; 1 + 4 * entry + 4 <= bytes->size() && !stop; ++entry) {
    const uint32_t number = readUint(*bytes, 1 + 4 * entry, 4);
    if (number == 0) continue;
    const auto bitmap = page(number);
    if (!bitmap || static_cast<uint8_t>((*bitmap)[0]) != kBitmapPage) return false;
    if (entry * span >= count_) return false;  // a bitmap for pages beyond the file
    if (!walk(bitmap->substr(4), entry * span, stop)) return false;
  }
  return true;
}

}  // namespace cmdsql::dictionary::jet
