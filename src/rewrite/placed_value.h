// Where a value that an embedded query put in place stands in the rewritten text.
#ifndef CMDSQL_REWRITE_PLACED_VALUE_H_
#define CMDSQL_REWRITE_PLACED_VALUE_H_

#include <vector>

namespace cmdsql {

// `length` bytes from `position` (1-based).  A value is data: the stages after the embedded
// queries never read it as part of the language.
struct PlacedValue {
  int position = 1;
  int length = 0;

  bool operator==(const PlacedValue&) const = default;
};

// Values of one text, left to right, none overlapping another.
using PlacedValues = std::vector<PlacedValue>;

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_PLACED_VALUE_H_
