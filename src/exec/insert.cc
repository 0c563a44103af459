// Placeholder until the executor is built: behaves as for an empty command.
#include "exec/executors.h"

namespace cmdsql {

bool executeInsertBuffer(ConnectionHandle) {
  libraryState().insertStatements.clear();
  libraryState().insertBuffer.clear();
  return true;
}

}  // namespace cmdsql
