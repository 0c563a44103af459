#include "exec/column_class.h"

#include <algorithm>
#include <array>
#include <optional>

#include "db/mysql.h"
#include "text/gbk_bytes.h"
#include "text/text.h"

namespace cmdsql {

namespace {

constexpr std::array<std::string_view, 8> kNumericTypes = {
    "INT", "FLOAT", "BIGINT", "DOUBLE", "TINYINT", "DECIMAL", "SMALLINT", "MEDIUMINT",
};

constexpr std::array<std::string_view, 18> kQuotedTypes = {
    "CHAR",     "BLOB",     "TEXT",       "VARCHAR",    "TINYBLOB", "TINYTEXT",
    "LONGTEXT", "LONGBLOB", "MEDIUMBLOB", "MEDIUMTEXT", "DATE",     "TIME",
    "YEAR",     "DATETIME", "TIMESTAMP",  "ENUM",       "SET",      "JSON",
};

template <std::size_t N>
bool isListed(const std::array<std::string_view, N>& names, std::string_view typeName) {
  for (std::string_view name : names) {
    if (compareTextNoCase(typeName, name) == 0) return true;
  }
  return false;
}

// A decimal number as a value: its sign, its significant digits (no leading or trailing zeros;
// none for zero, which has no sign) and the power of ten of the last digit.  Two spellings are
// the same number exactly when their values are equal.
struct DecimalValue {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
  bool operator==(const DecimalValue&) const = default;
};

// A text that spells a decimal number, and that number.
struct DecimalSpelling {
  DecimalValue value;
  std::string normalised;  // without spaces, "+" and leading zeros: "-0.50", "12e+3"
};

std::size_t digitRun(std::string_view text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && gbk::isAsciiDigit(text[end])) ++end;
  return end - i;
}

// Spaces around, an optional sign, digits with an optional fraction (a digit on at least one
// side of the point), an optional exponent; nothing else.
std::optional<DecimalSpelling> spelledDecimal(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::size_t i = 0;
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  const std::string_view whole = text.substr(i, digitRun(text, i));
  i += whole.size();
  std::string_view fraction;
  if (i < text.size() && text[i] == '.') {
    fraction = text.substr(i + 1, digitRun(text, i + 1));
    i += 1 + fraction.size();
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  int64_t exponent = 0;
  std::string_view exponentText;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    const bool negativeExponent = j < text.size() && text[j] == '-';
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t count = digitRun(text, j);
    if (count == 0) return std::nullopt;
    // Saturated far beyond the exponents a real can have: such a number never equals one.
    for (char c : text.substr(j, count)) {
      exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1000000000);
    }
    if (negativeExponent) exponent = -exponent;
    exponentText = text.substr(i, j + count - i);
    i = j + count;
  }
  if (i != text.size()) return std::nullopt;

  DecimalSpelling spelling;
  const std::size_t lead = std::min(whole.find_first_not_of('0'), whole.size());
  const std::string_view integral = whole.substr(lead);
  spelling.normalised = concatTexts(negative ? "-" : "", integral.empty() ? "0" : integral,
                                    fraction.empty() ? "" : ".", fraction, exponentText);
  std::string digits = concatTexts(integral, fraction);
  exponent -= static_cast<int64_t>(fraction.size());
  const std::size_t significant = std::min(digits.find_first_not_of('0'), digits.size());
  digits.erase(0, significant);
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  if (!digits.empty()) spelling.value = DecimalValue{negative, std::move(digits), exponent};
  return spelling;
}

// The numeric literal: the real's own text unless the value spells a decimal number that the
// real does not hold exactly.
std::string numericLiteral(std::string_view value) {
  // The server reads a number with white space around it; so does the literal.
  constexpr std::string_view kWhiteSpace = " \t\r\n";
  const std::size_t first = value.find_first_not_of(kWhiteSpace);
  value = first == std::string_view::npos
              ? std::string_view()
              : value.substr(first, value.find_last_not_of(kWhiteSpace) - first + 1);
  std::string viaReal = numberToText(textToNumber(value));
  const std::optional<DecimalSpelling> spelled = spelledDecimal(value);
  if (!spelled) return viaReal;
  const std::optional<DecimalSpelling> real = spelledDecimal(viaReal);
  if (real && real->value == spelled->value) return viaReal;
  return spelled->normalised;
}

}  // namespace

std::string noValueReason(std::string_view tableName, std::string_view fieldName,
                          std::string_view typeName) {
  if (typeName.empty()) return concatTexts(tableName, " has no column ", fieldName);
  return concatTexts("the column ", tableName, ".", fieldName, " (", typeName, ") takes no value");
}

ColumnTypeClass classifyColumnType(std::string_view typeName) {
  const std::string_view firstWord = typeName.substr(0, typeName.find_first_of("( "));
  if (isListed(kNumericTypes, firstWord)) return ColumnTypeClass::Numeric;
  if (isListed(kQuotedTypes, firstWord)) return ColumnTypeClass::Quoted;
  return ColumnTypeClass::Other;
}

std::optional<std::string> valueLiteral(ColumnTypeClass typeClass, std::string_view value,
                                        ConnectionHandle connection) {
  switch (typeClass) {
    case ColumnTypeClass::Numeric:
      return numericLiteral(value);
    case ColumnTypeClass::Quoted: {
      const std::optional<std::string> escaped = db::escapeText(connection, value);
      if (!escaped) return std::nullopt;
      return concatTexts("'", *escaped, "'");
    }
    case ColumnTypeClass::Other:
      break;
  }
  return std::string();
}

}  // namespace cmdsql
