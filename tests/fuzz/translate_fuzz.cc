// Function-name translation on arbitrary statements, through the dictionary of the seed corpus.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "rewrite/translate.h"
#include "text/text.h"

using namespace cmdsql;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useSeedDictionary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view statement(reinterpret_cast<const char*>(data), size);
  std::string result = translateFunctionNames(statement);
  // A statement without an underscore holds no category prefix: unchanged, the dictionary open.
  if (statement.find('_') == std::string_view::npos && result != statement) std::abort();
  return 0;
}
