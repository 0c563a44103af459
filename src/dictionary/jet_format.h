// Where Jet 3 and Jet 4 keep what the reader needs, and how their integers are stored.
//
// Integers are little-endian.  A page/row pointer is a 32-bit value with the row number in its
// low byte and the page number in the three bytes above.
#ifndef CMDSQL_DICTIONARY_JET_FORMAT_H_
#define CMDSQL_DICTIONARY_JET_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cmdsql::dictionary::jet {

struct Format {
  bool jet4;
  std::size_t pageSize;
  // Data pages: the row count, followed by one 2-byte offset per row.
  std::size_t rowCountOffset;
  // Table definitions: the fields of the first page, counted over the joined pages.
  std::size_t definitionRowCountOffset;  // the number of rows the table holds
  std::size_t maxColumnsOffset;
  std::size_t columnCountOffset;
  std::size_t realIndexCountOffset;
  std::size_t usageMapOffset;
  std::size_t firstIndexEntry;  // real index entries, then column entries, then names
  std::size_t realIndexEntrySize;
  std::size_t columnEntrySize;
  // Column entries.
  std::size_t columnNumberOffset;
  std::size_t columnVarIndexOffset;
  std::size_t columnPrecisionOffset;  // of Numeric columns, then the scale
  std::size_t columnFlagsOffset;
  std::size_t columnFixedOffset;
  std::size_t columnLengthOffset;
  // Rows: the size of the column count, the variable-column count and each offset.
  std::size_t rowFieldSize;
};

inline constexpr Format kJet3{false, 2048, 8, 12, 21, 25, 31, 35, 43,
                              8,     18,   1, 3,  11, 13, 14, 16, 1};
inline constexpr Format kJet4{true, 4096, 12, 16, 41, 45, 51, 55, 63,
                              12,   25,   5,  7,  11, 15, 21, 23, 2};

inline constexpr uint8_t kDataPage = 0x01;
inline constexpr uint8_t kDefinitionPage = 0x02;
inline constexpr uint8_t kBitmapPage = 0x05;
inline constexpr uint32_t kCatalogPage = 2;
// The bytes on a data page in place of the owner that make it a page of long values.
inline constexpr uint32_t kLongValueOwner = 0x4c41564c;  // "LVAL"

inline constexpr uint8_t kTypeBoolean = 0x01;
inline constexpr uint8_t kTypeByte = 0x02;
inline constexpr uint8_t kTypeInteger = 0x03;
inline constexpr uint8_t kTypeLong = 0x04;
inline constexpr uint8_t kTypeCurrency = 0x05;
inline constexpr uint8_t kTypeSingle = 0x06;
inline constexpr uint8_t kTypeDouble = 0x07;
inline constexpr uint8_t kTypeDateTime = 0x08;
inline constexpr uint8_t kTypeBinary = 0x09;
inline constexpr uint8_t kTypeText = 0x0a;
inline constexpr uint8_t kTypeOle = 0x0b;
inline constexpr uint8_t kTypeMemo = 0x0c;
inline constexpr uint8_t kTypeGuid = 0x0f;
inline constexpr uint8_t kTypeNumeric = 0x10;
inline constexpr uint8_t kColumnFixedLength = 0x01;

// The flags in the top bits of a row's entry in a data page's table of row offsets: both set, a
// deleted row; 0x4000 alone, a row moved elsewhere (its slot keeps a pointer to it); 0x8000
// alone, a moved row at its new place.
inline constexpr uint16_t kRowOffsetMask = 0x1fff;
inline constexpr uint16_t kRowFlagMask = 0xc000;
inline constexpr uint16_t kRowDeleted = 0xc000;
inline constexpr uint16_t kRowMoved = 0x4000;
inline constexpr uint16_t kRowMovedHere = 0x8000;

// The flags in the length of a Memo field: the value follows in the row, or is one whole row of
// a page of long values; without either, a chain of such rows.
inline constexpr uint32_t kMemoInline = 0x80000000;
inline constexpr uint32_t kMemoOneRow = 0x40000000;
inline constexpr uint32_t kMemoFlags = 0xc0000000;
inline constexpr std::size_t kMemoFieldSize = 12;  // length and flags, pointer, 4 unused bytes

inline uint32_t readUint(std::string_view bytes, std::size_t offset, std::size_t size) {
  uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
  }
  return value;
}

// XORs `size` bytes at `data` with the RC4 keystream of `key`: the cipher of the header's mask
// and of pages encoded with the database key.
void rc4(std::string_view key, char* data, std::size_t size);

struct RowPointer {
  uint32_t page = 0;
  uint32_t row = 0;
};

inline RowPointer rowPointer(uint32_t value) {
  return {value >> 8, value & 0xff};
}

}  // namespace cmdsql::dictionary::jet

#endif  // CMDSQL_DICTIONARY_JET_FORMAT_H_
