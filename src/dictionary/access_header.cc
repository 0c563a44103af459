/*
 * Translates between the masked header page of a Jet file and plain fields. Reading copies the
 * page, lifts the RC4 mask, then takes the fields, undoing the date mask on later formats'
 * passwords; writing goes the opposite way and masks last. Both directions rely on the version
 * byte, which lies before the masked region and so reads the same in either state.
 */
#include "dictionary/access_header.h"

#include <array>
#include <cmath>
#include <cstring>

#include "dictionary/jet_format.h"

namespace cmdsql::dictionary {
namespace {

constexpr std::size_t kMaskStart = 0x18;
constexpr std::size_t kVersionOffset = 0x14;
constexpr std::size_t kCodePageOffset = 0x3c;
constexpr std::size_t kKeyOffset = 0x3e;
constexpr std::size_t kPasswordOffset = 0x42;
constexpr std::size_t kDateOffset = 0x72;

std::size_t maskLength(uint8_t version) {
  return version == kJet3 ? 126 : 128;
}
std::size_t passwordLength(uint8_t version) {
  return version == kJet3 ? 20 : 40;
}

// The RC4 keystream of the key C7 DA 39 6B that every Jet header is masked with.
std::array<uint8_t, 128> headerKeystream() {
  char stream[128] = {};
  jet::rc4(std::string_view("\xc7\xda\x39\x6b", 4), stream, sizeof stream);
  std::array<uint8_t, 128> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(stream[i]);
  return bytes;
}

using jet::readUint;

// The second mask of Jet 4 passwords: the creation date's integer part, as 4 little-endian bytes.
// A damaged file can hold any double there, which no integer represents: such a date masks with
// 0 (the password check then fails, as it should for a file that is not what it claims).
std::array<uint8_t, 4> dateMask(double creationDate) {
  // Truncation drops the time of day: 36526.25 gives 36526 = 0x8EAE, hence the bytes AE 8E 00 00.
  const double whole = std::trunc(creationDate);
  const bool representable =
      std::isfinite(whole) && whole >= -2147483648.0 && whole <= 2147483647.0;
  // The range test must come before the cast, since converting an out-of-range double to an
  // integer is undefined. Going through int32_t lets negative dates wrap: -1.5 becomes -1 and
  // masks with FF FF FF FF.
  const auto days = static_cast<uint32_t>(representable ? static_cast<int32_t>(whole) : 0);
  return {static_cast<uint8_t>(days), static_cast<uint8_t>(days >> 8),
          static_cast<uint8_t>(days >> 16), static_cast<uint8_t>(days >> 24)};
}

}  // namespace

void toggleHeaderMask(std::string& page) {
  // Built on the first call and shared by later ones, as the key never changes.
  static const std::array<uint8_t, 128> stream = headerKeystream();
  const auto version = static_cast<uint8_t>(page[kVersionOffset]);
  for (std::size_t i = 0; i < maskLength(version); ++i) {
    page[kMaskStart + i] =
        static_cast<char>(static_cast<uint8_t>(page[kMaskStart + i]) ^ stream[i]);
  }
}

std::optional<AccessHeader> readAccessHeader(std::string_view firstBytes) {
  if (firstBytes.size() < kAccessHeaderBytes || firstBytes[0] != 0) return std::nullopt;
  std::string page(firstBytes.substr(0, kAccessHeaderBytes));
  toggleHeaderMask(page);

  AccessHeader header;
  header.version = static_cast<uint8_t>(page[kVersionOffset]);
  header.pageSize = header.version == kJet3 ? 2048 : 4096;
  header.codePage = static_cast<uint16_t>(readUint(page, kCodePageOffset, 2));
  header.databaseKey = readUint(page, kKeyOffset, 4);
  // Copied bytewise because offset 0x72 is not aligned for a double.
  std::memcpy(&header.creationDate, page.data() + kDateOffset, sizeof(double));

  std::string password = page.substr(kPasswordOffset, passwordLength(header.version));
  std::size_t unit = 1;
  if (header.version != kJet3) {
    unit = 2;
    const auto mask = dateMask(header.creationDate);
    for (std::size_t i = 0; i < password.size(); ++i) {
      password[i] = static_cast<char>(static_cast<uint8_t>(password[i]) ^ mask[i % 4]);
    }
  }
  std::size_t end = 0;
  // Steps by whole units, so the zero high byte of a UTF-16LE letter does not end the password: 41
  // 00 42 00 00 00 stops at 4. A password filling the field has no terminator and ends at the
  // field's size.
  while (end < password.size() && password.compare(end, unit, std::string(unit, '\0')) != 0) {
    end += unit;
  }
  header.storedPassword = password.substr(0, end);
  return header;
}

bool accessPasswordMatches(const AccessHeader& header, std::string_view password) {
  return header.storedPassword.empty() || header.storedPassword == password;
}

bool writeAccessHeader(std::string& page, uint16_t codePage, double creationDate,
                       std::string_view password) {
  const auto version = static_cast<uint8_t>(page[kVersionOffset]);
  const std::size_t room = passwordLength(version);
  if (password.size() > room || page.size() < kAccessHeaderBytes) return false;

  page[kCodePageOffset] = static_cast<char>(codePage & 0xff);
  page[kCodePageOffset + 1] = static_cast<char>(codePage >> 8);
  // A zero key declares the pages unencrypted.
  std::memset(page.data() + kKeyOffset, 0, 4);
  std::memcpy(page.data() + kDateOffset, &creationDate, sizeof(double));
  std::string stored(password);
  // Padding comes before the date mask so that the filler is masked too; otherwise unmasking would
  // turn it into extra password characters.
  stored.resize(room, '\0');
  if (version != kJet3) {
    const auto mask = dateMask(creationDate);
    for (std::size_t i = 0; i < stored.size(); ++i) {
      stored[i] = static_cast<char>(static_cast<uint8_t>(stored[i]) ^ mask[i % 4]);
    }
  }
  page.replace(kPasswordOffset, room, stored);
  // Must stay last: the fields above are stored in plain form, and this masks them together with
  // the rest of the region.
  toggleHeaderMask(page);
  return true;
}

}  // namespace cmdsql::dictionary
