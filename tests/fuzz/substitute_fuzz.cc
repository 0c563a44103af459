// Variable and field substitution on arbitrary statements: the first line holds the variable
// values (split at ","), the rest is the statement; the record set has the fields a, b and c.
#include <cstdint>
#include <cstdlib>

#include "boundary/library_state.h"
#include "fuzz_support.h"
#include "rewrite/substitute.h"

using namespace cmdsql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [values, statement] = fuzz::firstLine(data, size);
  LibraryState& state = libraryState();
  state.variableValues = splitText(values, ",");
  state.connection = fuzz::connection();
  state.recordSet = fuzz::recordSet();
  std::string result = substituteVariablesAndFields(statement);
  // A statement without either keyword comes back unchanged.
  if (statement.find("\xc8\xa1") == std::string_view::npos && result != statement) std::abort();
  cmdsql_mysql_free(state.recordSet);
  return 0;
}
