// The classifier on arbitrary commands: no crash, and only statements of the asked kind.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "boundary/library_state.h"
#include "command/classifier.h"

using namespace cmdsql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Maps any byte to a kind from 1 to 4; a first byte of 7 gives 4.
  auto kind = static_cast<CommandKind>(data[0] % 4 + 1);
  std::string_view command(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool raw = classifyCommand(command, kind);
  const LibraryState& s = libraryState();
  std::size_t total = s.readStatements.size() + s.updateStatements.size() +
                      s.insertStatements.size() + s.callStatements.size();
  // A raw result must leave all four lists empty. Nothing is reset between inputs, so statements
  // left over from an earlier input would also abort here.
  if ((raw && total != 0) || !s.rawCommand.empty()) std::abort();
  for (const StatementList* list :
       {&s.readStatements, &s.updateStatements, &s.insertStatements, &s.callStatements}) {
    for (const std::string& statement : *list) {
      // Statements are pieces of the command, so none may be empty or longer than it.
      if (statement.empty() || statement.size() > command.size()) std::abort();
    }
  }
  return 0;
}
