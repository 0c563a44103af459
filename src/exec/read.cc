// Placeholder until the executor is built: behaves as for an empty command.
#include "exec/executors.h"

namespace cmdsql {

std::string readCommand(std::string_view, ConnectionHandle) { return std::string(); }

}  // namespace cmdsql
