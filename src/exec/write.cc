// Placeholder until the executor is built: behaves as for an empty command.
#include "exec/executors.h"

namespace cmdsql {

bool collectInsertStatements(ConnectionHandle, std::string_view, std::string_view) {
  return false;
}

}  // namespace cmdsql
