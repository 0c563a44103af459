// Placeholder until the rewriting stages are built: a raw command without "#" comes back as it
// is, everything else gives the empty text.
#include "boundary/library_state.h"
#include "command/classifier.h"
#include "exec/executors.h"
#include "text/text.h"

namespace cmdsql {

std::string readCommand(std::string_view command, ConnectionHandle connection) {
  classifyCommand(command, CommandKind::Read);
  LibraryState& state = libraryState();
  state.connection = connection;
  if (connection == 0) return std::string();
  if (!state.rawCommand.empty() && findText(state.rawCommand, "#") == -1) return state.rawCommand;
  return std::string();
}

}  // namespace cmdsql
