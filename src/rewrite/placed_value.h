// Where a value that a variable, a field of the current record or an embedded query put in place
// stands in a rewritten text.
#ifndef CMDSQL_REWRITE_PLACED_VALUE_H_
#define CMDSQL_REWRITE_PLACED_VALUE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/library_state.h"

namespace cmdsql {

// `length` bytes from `position` (1-based).  A value is data: the stages after the one that put
// it in place never read it as part of the language (no "&", ";", "#", brace, double quote,
// marker, function name or reference in it counts).  `fromDatabase` tells a field's or a query's
// value from a variable's: only the first is escaped where it lands inside a quoted SQL literal,
// since a variable is the host's own text.
struct PlacedValue {
  int position = 1;
  int length = 0;
  bool fromDatabase = true;

  bool operator==(const PlacedValue&) const = default;
};

// Values of one text, left to right, none overlapping another.
using PlacedValues = std::vector<PlacedValue>;

// A text and the values placed in it.
struct PlacedText {
  std::string text;
  PlacedValues values;
};

// The SQL that `text` stands for when it is run: every value from the database that lies inside
// a single-quoted literal of the text (quotes, double quotes, backquotes and /* */ comments
// of the text around the values decide) escaped for that literal on `connection`, in its
// character set and SQL mode.  A value without a quote or a backslash is left as it is, and so is
// the text when it holds no such value.  None when an escape failed.
std::optional<std::string> sqlWithValues(std::string_view text, const PlacedValues& values,
                                         ConnectionHandle connection);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_PLACED_VALUE_H_
