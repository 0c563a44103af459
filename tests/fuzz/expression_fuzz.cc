// Expression evaluation on arbitrary expressions, against the private server.
#include <cstdint>

#include "boundary/library_state.h"
#include "fuzz_support.h"
#include "rewrite/expression.h"

using namespace cmdsql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  libraryState().connection = fuzz::connection();
  (void)evaluateExpression(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
