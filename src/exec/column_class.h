// The column type classes: how a value is written into an INSERT or UPDATE assignment.
//
// Numbers stand bare; texts, blobs, dates, enum, set and json values between single quotes; a
// column of any other type gets no assignment at all.  The type text is the one the column type
// lookup gives: the declared type cut before its first "(" ("int(11) unsigned" arrives as "int",
// "int unsigned" whole), or the empty text when the column does not exist.
#ifndef CMDSQL_EXEC_COLUMN_CLASS_H_
#define CMDSQL_EXEC_COLUMN_CLASS_H_

#include <optional>
#include <string>
#include <string_view>

#include "boundary/library_state.h"

namespace cmdsql {

enum class ColumnTypeClass {
  Numeric,  // the value is written as a bare number
  Quoted,   // the value is written between single quotes
  Other,    // the caller writes no assignment for this column
};

// Classifies the type's first word: the text up to its first "(" or space, so that "int
// unsigned", "double unsigned" and "decimal(10,2) unsigned" are numeric like "int".  Numeric for
// "INT", "FLOAT", "BIGINT", "DOUBLE", "TINYINT", "DECIMAL", "SMALLINT", "MEDIUMINT"; Quoted for
// "CHAR", "BLOB", "TEXT", "VARCHAR", "TINYBLOB", "TINYTEXT", "LONGTEXT", "LONGBLOB",
// "MEDIUMBLOB", "MEDIUMTEXT", "DATE", "TIME", "YEAR", "DATETIME", "TIMESTAMP", "ENUM", "SET",
// "JSON"; Other for every other word ("bit", "int4", "binary"), the empty text included.  The
// whole first word is compared, ASCII letter case ignored.  Pure: no state, no database access.
ColumnTypeClass classifyColumnType(std::string_view typeName);

// Why a column of the class Other gets no value, for the reason of a call: "订单 has no column
// 没有" for the empty type, "the column 订单.标志 (bit) takes no value" for the others.
std::string noValueReason(std::string_view tableName, std::string_view fieldName,
                          std::string_view typeName);

// The text written after the "=" of an assignment to a column of the given class.
// - Numeric: numberToText(textToNumber(value)), unquoted, as long as that is the number the
//   value spells; ASCII white space around the value (space, tab, CR, LF) is skipped first, as
//   the server skips it.  A value that spells a decimal number (spaces around it, an optional sign,
//   digits with an optional fraction, an optional exponent) which a 64-bit real cannot hold
//   exactly ("9007199254740993", "123456789012345678.91") is written with its own digits, the
//   spaces, a "+" sign and leading zeros dropped, so the server receives the exact number.  A
//   value that does not spell a number (the empty text included) is written as the number
//   textToNumber makes of it ("abc" as 0), so nothing but a numeric literal ever reaches the
//   statement.
// - Quoted: "'" + the value escaped on `connection` in its character set + "'".  The value is
//   otherwise unchanged (no trimming, no conversion), and a GBK character whose second byte is a
//   backslash or a quote never frees the quote.
// - Other: the empty text (callers write no assignment for such columns).
// The connection is used only to escape quoted values; none when that escaping failed.
std::optional<std::string> valueLiteral(ColumnTypeClass typeClass, std::string_view value,
                                        ConnectionHandle connection);

}  // namespace cmdsql

#endif  // CMDSQL_EXEC_COLUMN_CLASS_H_
