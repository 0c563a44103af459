// Placeholder until the executor is built: behaves as for an empty command.
#include "exec/executors.h"

namespace cmdsql {

std::optional<std::string> runCallStatements(ConnectionHandle, std::string_view) {
  return std::string();
}

}  // namespace cmdsql
