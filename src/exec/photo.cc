// Placeholder until the executor is built: behaves as for an empty command.
#include "exec/executors.h"

namespace cmdsql {

Bytes readPhoto(std::string_view, ConnectionHandle, int32_t*) {
  return std::string();
}

}  // namespace cmdsql
