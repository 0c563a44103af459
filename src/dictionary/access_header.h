// The header page of an Access (Jet) database file: version, code page and database password.
//
// The header page holds its settings from byte 0x18 on under a fixed RC4 mask (126 bytes for
// Jet 3, 128 bytes for later versions).  The database password starts at 0x42: 20 bytes in the
// file's code page for Jet 3, 40 bytes of UTF-16LE for Jet 4 and later, where the password is
// masked a second time with the integer part of the creation date stored at 0x72.  The engine
// refuses a file whose stored password differs from the one given; a file whose password bytes
// are all zero after unmasking has no password.
//
// Reading and writing share these helpers, so a file written here is read back the way Access
// and the reader of the command dictionary read it.  Nothing here reads files or converts
// character sets: passwords are passed and returned in the encoding the file stores.
#ifndef CMDSQL_DICTIONARY_ACCESS_HEADER_H_
#define CMDSQL_DICTIONARY_ACCESS_HEADER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cmdsql::dictionary {

// Values of the version byte at 0x14.
inline constexpr uint8_t kJet3 = 0;
inline constexpr uint8_t kJet4 = 1;

// Bytes of the header page that the helpers read or write (0x00 to the end of the mask).
inline constexpr std::size_t kAccessHeaderBytes = 0x18 + 128;

struct AccessHeader {
  uint8_t version = 0;         // 0 Jet 3, 1 Jet 4, higher values later formats
  std::size_t pageSize = 0;    // 2048 for Jet 3, 4096 otherwise
  uint16_t codePage = 0;       // the code page of Jet 3 text
  uint32_t databaseKey = 0;    // non-zero: the pages are encrypted
  double creationDate = 0;     // days since 1899-12-30
  std::string storedPassword;  // Jet 3: code-page bytes; later: UTF-16LE; empty: none
};

// Reads the header from the first bytes of a file; nullopt when they are too short or are not an
// Access header (first byte not 0).
std::optional<AccessHeader> readAccessHeader(std::string_view firstBytes);

// True when the file opens with `password` (same encoding as storedPassword): a file without a
// password opens with any password, a protected one only with its own.
bool accessPasswordMatches(const AccessHeader& header, std::string_view password);

// Fills the masked part of a header page (at least kAccessHeaderBytes long, version byte already
// at 0x14) with the code page, the creation date and the password, then masks it.  Returns false,
// changing nothing, when the password is longer than the format holds (20 bytes for Jet 3,
// 20 UTF-16 units later).
bool writeAccessHeader(std::string& page, uint16_t codePage, double creationDate,
                       std::string_view password);

// XORs the header region with the fixed RC4 keystream; applying it twice restores the page.
void toggleHeaderMask(std::string& page);

}  // namespace cmdsql::dictionary

#endif  // CMDSQL_DICTIONARY_ACCESS_HEADER_H_
