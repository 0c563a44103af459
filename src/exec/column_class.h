// The column type classes: how a value is written into an INSERT or UPDATE assignment.
//
// Numbers stand bare, texts, blobs and dates between single quotes, and a column of any other
// type gets no assignment at all.  The type text is the one the column type lookup gives: the
// declared type cut before its first "(" ("int(11)" arrives as "int"), or the empty text when
// the column does not exist or the lookup failed.
#ifndef CMDSQL_EXEC_COLUMN_CLASS_H_
#define CMDSQL_EXEC_COLUMN_CLASS_H_

#include <string>
#include <string_view>

#include "boundary/library_state.h"

namespace cmdsql {

enum class ColumnTypeClass {
  Numeric,  // the value is written as a bare number
  Quoted,   // the value is written between single quotes
  Other,    // the caller writes no assignment for this column
};

// Numeric for "INT", "FLOAT", "BIGINT", "DOUBLE", "TINYINT", "DECIMAL", "SMALLINT", "MEDIUMINT";
// Quoted for "CHAR", "BLOB", "TEXT", "VARCHAR", "TINYBLOB", "TINYTEXT", "LONGTEXT", "LONGBLOB",
// "MEDIUMBLOB", "MEDIUMTEXT", "DATE", "TIME", "YEAR", "DATETIME", "TIMESTAMP"; Other for every
// other text, the empty text included.  Whole texts are compared, ASCII letter case ignored:
// "double unsigned" or "int4" is Other.  Pure: no state, no database access.
ColumnTypeClass classifyColumnType(std::string_view typeName);

// The text written after the "=" of an assignment to a column of the given class.
// - Numeric: numberToText(textToNumber(value)), unquoted.  A value that does not spell a number
//   (the empty text included) is written as the number textToNumber makes of it, so nothing but
//   a numeric literal ever reaches the statement.
// - Quoted: "'" + the value escaped on `connection` in its character set + "'".  The value is
//   otherwise unchanged (no trimming, no conversion), and a GBK character whose second byte is a
//   backslash or a quote never frees the quote.
// - Other: the empty text (callers write no assignment for such columns).
// The connection is used only to escape quoted values.
std::string valueLiteral(ColumnTypeClass typeClass, std::string_view value,
                         ConnectionHandle connection);

}  // namespace cmdsql

#endif  // CMDSQL_EXEC_COLUMN_CLASS_H_
