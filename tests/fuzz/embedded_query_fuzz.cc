// Embedded query evaluation on arbitrary statements, against the private server.
#include <cstdint>

#include "boundary/library_state.h"
#include "fuzz_support.h"
#include "rewrite/embedded_query.h"

using namespace cmdsql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  libraryState().connection = fuzz::connection();
  (void)evaluateEmbeddedQueries(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
