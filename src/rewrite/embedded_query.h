// Runs embedded queries "{&R&select ...}" and puts their values in place; keeps BLOB values in
// lastBlob.
#ifndef CMDSQL_REWRITE_EMBEDDED_QUERY_H_
#define CMDSQL_REWRITE_EMBEDDED_QUERY_H_

#include <string>
#include <string_view>

#include "rewrite/placed_value.h"

namespace cmdsql {

// An embedded query is "{&R&" + query + "}", where the query begins with "select" in any letter
// case and ends before the first "}" after the marker.  The last marker in the text is handled
// first, so nested queries run from the inside out and side-by-side ones from right to left; each
// runs on the stored connection and is replaced by the first column of its first row as text.
// A query that the server refuses (an empty one too, when no "}" follows) makes the result the
// empty text.
//
// When the queried column is a BLOB, its bytes replace lastBlob (a record without rows leaves an
// empty block there) and the result is the empty text.  The type lookup of the table between
// "from" and "where" and the field between "select" and "from" decides: "BLOB", "mediumblob" and
// "longblob", in any case, are BLOB types (a query without "where" has no table name and sends no
// lookup at all).  The photo read looks wider, see BlobBlock.
//
// Choices where the language leaves the outcome open, so that every input ends:
// - A query without rows contributes the empty text.  One that ran but left no result set (memory
//   or the connection lost) makes the result the empty text, as a refused one does.
// - A value put in place (by a query, or by a variable or field reference before this stage) is
//   never searched for markers, nor for the "}" that ends an enclosing query: a stored text that
//   looks like an embedded query, or holds a "}", is data.  A value from the database that lands
//   inside a quoted literal of a query is escaped for it when the query is run (placed_value.h).
// - A marker not directly preceded by the character "{" stays as written and is not run (the
//   second byte of a Chinese character is no "{").
// - The kind letter of the marker may be lower case: "{&r&select 1}" is run like "{&R&select 1}".
std::string evaluateEmbeddedQueries(std::string_view statement);

// Where the photo read wants the bytes of a BLOB column: added at the end of its block, copied once
// from the result, with lastBlob left as it was.  `met` tells whether a BLOB column was met.  The
// photo read also takes a "tinyblob" for a BLOB type, and when the type lookup gives nothing (no
// table name, a join, an alias or an expression that names no column the lookup finds), the
// result's own description of its first column decides: a BLOB type in the binary character set
// (so TEXT columns are not BLOBs).
struct BlobBlock {
  std::string& bytes;
  bool met = false;
};
std::string evaluateEmbeddedQueries(std::string_view statement, BlobBlock& blob);

// The same for a text that holds values already, and where each value stands in the result (the
// values of the text and those of the queries; a value that an enclosing query took into its own
// text is gone with it).  The values are empty when the result is.
using EvaluatedText = PlacedText;
PlacedText evaluateEmbeddedQueries(PlacedText statement);
PlacedText evaluateEmbeddedQueries(PlacedText statement, BlobBlock& blob);
EvaluatedText evaluateEmbeddedQueriesWithValues(std::string_view statement);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_EMBEDDED_QUERY_H_
