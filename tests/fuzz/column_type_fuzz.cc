// Column type lookup with arbitrary names: the first line is the table, the rest the field.
#include <cstdint>
#include <cstdlib>

#include "boundary/library_state.h"
#include "fuzz_support.h"
#include "rewrite/column_type.h"
#include "text/text.h"

using namespace cmdsql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [table, field] = fuzz::firstLine(data, size);
  libraryState().connection = fuzz::connection();
  std::string type = lookupColumnType(table, field);
  if (findText(type, "(") != -1) std::abort();  // the type comes without its length
  return 0;
}
