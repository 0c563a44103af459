// Values that are not text, written as the tools' export prints them.  The real Access files
// (CMDSQL_ACCESS_SAMPLES) are compared with mdb-export on every column in the cmdsql-dict test;
// these cases hold the edges that the files do not all reach.
#include "dictionary/jet_values.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cmdsql::dictionary::jet {
namespace {

std::string littleEndian(uint64_t value, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string doubleBytes(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  return littleEndian(bits, 8);
}

std::string floatBytes(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return littleEndian(bits, 4);
}

TEST(JetValues, EachTypeIsWrittenAsTheExportWritesIt) {
  const struct {
    uint8_t type;
    std::string stored;
    std::optional<std::string> text;
    uint8_t scale = 0;
  } cases[] = {
      {kTypeBoolean, "", "1"},
      {kTypeByte, "\xff", "255"},
      {kTypeInteger, littleEndian(0xfffe, 2), "-2"},
      {kTypeLong, littleEndian(0x80000000, 4), "-2147483648"},
      {kTypeCurrency, littleEndian(180000, 8), "18.0000"},
      {kTypeCurrency, littleEndian(static_cast<uint64_t>(-5), 8), "-0.0005"},
      {kTypeSingle, floatBytes(0.15f), "0.15000001"},
      {kTypeSingle, floatBytes(88.0f), "88"},
      {kTypeDouble, doubleBytes(0.1), "0.1"},
      {kTypeDouble, doubleBytes(1.0 / 3.0), "0.3333333333333333"},
      {kTypeDateTime, doubleBytes(36860.0), "11/30/00 00:00:00"},
      {kTypeDateTime, doubleBytes(37947.9465), "11/22/03 22:42:58"},
      {kTypeDateTime, doubleBytes(0.5), "12/30/99 12:00:00"},
      {kTypeDateTime, doubleBytes(-1.0), "01/00/00 00:00:00"},  // before 1900
      {kTypeDateTime, doubleBytes(1.0 - 1e-9), "12/30/99 24:00:00"},
      {kTypeNumeric,
       "\x80" + littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(0, 4) +
           littleEndian(1110554, 4),
       "-1110.554", 3},
      {kTypeNumeric, std::string(17, '\0'), "0.00", 2},
      {kTypeNumeric, std::string(1, '\0') + littleEndian(1, 4) + std::string(12, '\0'),
       "79228162514264337593543950336", 0},
      {kTypeGuid, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10",
       "{04030201-0605-0807-090A-0B0C0D0E0F10}"},
      {kTypeOle, "binary", ""},
      {kTypeLong, "\x01\x02", std::nullopt},  // too short: damage
      {0x12, "x", std::nullopt},              // a type the reader does not know
  };
  for (const auto& c : cases) {
    Column column;
    column.type = c.type;
    column.scale = c.scale;
    EXPECT_EQ(formatValue(column, c.stored), c.text) << "type " << int(c.type);
  }
}

}  // namespace
}  // namespace cmdsql::dictionary::jet
