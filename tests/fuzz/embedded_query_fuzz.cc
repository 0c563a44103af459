// Embedded query evaluation on arbitrary statements, against the private server, and the
// expression of what it leaves, as the read command runs them.  The values it reports must lie
// inside its result, left to right, none overlapping another.
#include <cstdint>
#include <cstdlib>

#include "boundary/library_state.h"
#include "fuzz_support.h"
#include "rewrite/embedded_query.h"
#include "rewrite/expression.h"

using namespace cmdsql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  libraryState().connection = fuzz::connection();
  const EvaluatedText evaluated = evaluateEmbeddedQueriesWithValues(
      std::string_view(reinterpret_cast<const char*>(data), size));
  int64_t end = 0;  // the last position taken by a value so far
  for (const PlacedValue& value : evaluated.values) {
    if (value.length < 0 || value.position <= end ||
        value.position + value.length - 1 > textLength(evaluated.text)) {
      std::abort();
    }
    end = value.position + value.length - 1;
  }
  (void)evaluateExpression(evaluated.text, evaluated.values);
  return 0;
}
