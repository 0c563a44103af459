// The values of the columns that are not text, written as text: numbers, dates, booleans and
// the rest, in the forms that Access files' readers commonly print them in (the tools' export).
#ifndef CMDSQL_DICTIONARY_JET_VALUES_H_
#define CMDSQL_DICTIONARY_JET_VALUES_H_

#include <optional>
#include <string>
#include <string_view>

#include "dictionary/jet_table.h"

namespace cmdsql::dictionary::jet {

// The value `stored` (as the row holds it; for a Boolean the empty view stands for true) of a
// column that is not Text or Memo:
//   Boolean 1 or 0; Byte, Integer, Long Integer in decimal; Currency with four decimals;
//   Single and Double with 8 and 16 significant digits; Date/Time as MM/DD/YY HH:MM:SS;
//   Numeric with its scale's decimals; a GUID as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX};
//   Binary and OLE Object values as the empty text.
// nullopt when the stored bytes do not fit the type, or the type is unknown.  Texts are ASCII
// and never depend on the locale.
std::optional<std::string> formatValue(const Column& column, std::string_view stored);

}  // namespace cmdsql::dictionary::jet

#endif  // CMDSQL_DICTIONARY_JET_VALUES_H_
