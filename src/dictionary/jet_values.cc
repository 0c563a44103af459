/*
 * Turns the stored bytes of one non-text column value into printable text. formatValue picks a
 * branch by the column's type, checks that enough bytes are there, and hands them to the helpers
 * above it. The helpers first rebuild a little-endian integer or the bit pattern of a float, then
 * lay out its digits. Apart from formatNumeric, which checks its own input, they trust that length
 * check, so a new caller has to make it too. Nothing is kept between calls.
 */
#include "dictionary/jet_values.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace cmdsql::dictionary::jet {
namespace {

// Starts at the last of the 8 bytes because it is the most significant; `bytes` must hold at least
// 8.
uint64_t readUint64(std::string_view bytes) {
  uint64_t value = 0;
  for (std::size_t i = 8; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[i]);
  return value;
}

template <typename Float>
Float readFloat(std::string_view bytes) {
  // The bits go through an integer so that the value does not depend on the byte order or
  // alignment of the input.
  Float value;
  if constexpr (sizeof(Float) == 4) {
    const uint32_t bits = readUint(bytes, 0, 4);
    std::memcpy(&value, &bits, 4);
  } else {
    const uint64_t bits = readUint64(bytes);
    std::memcpy(&value, &bits, 8);
  }
  return value;
}

// As printf's %.{digits}g in the C locale.
template <typename Float>
std::string general(Float value, int digits) {
  char buffer[64];
  // At 16 digits the longest number, such as -1.234567890123456e-308, takes 23 characters, so the
  // buffer cannot run out.
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  return std::string(buffer, written.ptr);
}

std::string twoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// Days since 1899-12-30 (the fraction the time of day) as MM/DD/YY HH:MM:SS, the seconds
// rounded.  As the usual Access export prints them, a day count below 0 or above 1,000,000 (before
// 1900 or after the year 4637) comes out as "01/00/00 00:00:00", and a time that rounds up to
// midnight as 24:00:00 of the day before.
std::string formatDate(double days) {
  // Written as a negated range so that NaN, which fails both comparisons, also ends here instead
  // of reaching the integer conversion.
  if (!(days >= 0.0 && days <= 1e6)) return "01/00/00 00:00:00";
  const long long day = static_cast<long long>(days);
  const long long seconds =
      static_cast<long long>((days - static_cast<double>(day)) * 86400.0 + 0.5);
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  const long long z = day - 25569 + 719468;
  const long long era = z / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int dayOfMonth = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // The computed year begins in March, so January and February belong to the next calendar year.
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return twoDigits(month) + "/" + twoDigits(dayOfMonth) + "/" +
         twoDigits(static_cast<int>(year % 100)) + " " +
         twoDigits(static_cast<int>(seconds / 3600)) + ":" +
         twoDigits(static_cast<int>(seconds / 60 % 60)) + ":" +
         twoDigits(static_cast<int>(seconds % 60));
}

// Currency: a 64-bit count of ten-thousandths.
std::string formatCurrency(int64_t units) {
  const bool negative = units < 0;
  // Negated as unsigned, since the lowest int64_t has no positive counterpart.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : units;
  std::string fraction = std::to_string(magnitude % 10000);
  // Keeps the leading zeros of the fraction: 10005 units are 1.0005.
  fraction.insert(0, 4 - fraction.size(), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

// Numeric: a sign byte (0x80 negative), then the magnitude as four 32-bit little-endian words,
// the most significant first; the scale places the point.
std::optional<std::string> formatNumeric(std::string_view stored, int scale) {
  if (stored.size() < 17 || scale > 28) return std::nullopt;
  uint32_t number[4];  // most significant first
  for (int i = 0; i < 4; ++i) number[i] = readUint(stored, 1 + 4 * static_cast<std::size_t>(i), 4);
  std::string digits;
  auto isZero = [&] { return (number[0] | number[1] | number[2] | number[3]) == 0; };
  // Long division of the 128-bit number by ten; each pass yields the lowest remaining digit, so
  // digits go in at the front. The remainder stays below 10, which keeps each quotient within 32
  // bits.
  while (!isZero()) {
    uint64_t remainder = 0;
    for (uint32_t& word : number) {
      const uint64_t current = (remainder << 32) | word;
      word = static_cast<uint32_t>(current / 10);
      remainder = current % 10;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  }
  // Leaves at least one digit before the point: 5 with scale 2 becomes 005, then 0.05. Zero, which
  // has no digits yet, becomes 0.
  if (digits.size() <= static_cast<std::size_t>(scale)) {
    digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
  }
  if (scale > 0) digits.insert(digits.size() - static_cast<std::size_t>(scale), ".");
  const bool negative = (static_cast<uint8_t>(stored[0]) & 0x80) != 0;
  return (negative ? "-" : "") + digits;
}

std::string formatGuid(std::string_view b) {
  static const char kHex[] = "0123456789ABCDEF";
  auto hex = [&](std::size_t i) {
    const auto byte = static_cast<uint8_t>(b[i]);
    return std::string{kHex[byte >> 4], kHex[byte & 0xf]};
  };
  // The first three groups are stored little-endian and are reversed, so bytes 01 02 03 04 print
  // as 04030201; the last eight bytes keep their order.
  return "{" + hex(3) + hex(2) + hex(1) + hex(0) + "-" + hex(5) + hex(4) + "-" + hex(7) + hex(6) +
         "-" + hex(8) + hex(9) + "-" + hex(10) + hex(11) + hex(12) + hex(13) + hex(14) + hex(15) +
         "}";
}

}  // namespace

std::optional<std::string> formatValue(const Column& column, std::string_view stored) {
  // A lower bound only: surplus bytes are ignored.
  auto needs = [&](std::size_t size) { return stored.size() >= size; };
  switch (column.type) {
    case kTypeBoolean:
      return std::string("1");
    case kTypeByte:
      if (!needs(1)) return std::nullopt;
      return std::to_string(static_cast<uint8_t>(stored[0]));
    case kTypeInteger:
      if (!needs(2)) return std::nullopt;
      // The cast to the signed type of the same width restores the sign: FF FF is -1.
      return std::to_string(static_cast<int16_t>(readUint(stored, 0, 2)));
    case kTypeLong:
      if (!needs(4)) return std::nullopt;
      return std::to_string(static_cast<int32_t>(readUint(stored, 0, 4)));
    case kTypeCurrency:
      if (!needs(8)) return std::nullopt;
      return formatCurrency(static_cast<int64_t>(readUint64(stored)));
    case kTypeSingle:
      if (!needs(4)) return std::nullopt;
      return general(readFloat<float>(stored), 8);
    case kTypeDouble:
      if (!needs(8)) return std::nullopt;
      return general(readFloat<double>(stored), 16);
    case kTypeDateTime:
      if (!needs(8)) return std::nullopt;
      return formatDate(readFloat<double>(stored));
    case kTypeNumeric:
      return formatNumeric(stored, column.scale);
    case kTypeGuid:
      if (!needs(16)) return std::nullopt;
      return formatGuid(stored);
    case kTypeBinary:
    case kTypeOle:
      return std::string();
    // Text and Memo columns end here too; Table::text reads those.
    default:
      return std::nullopt;
  }
}

}  // namespace cmdsql::dictionary::jet
