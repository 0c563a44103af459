// The read command: one value for the host from a read command.
#include "command/classifier.h"
#include "exec/executors.h"
#include "rewrite/embedded_query.h"
#include "rewrite/expression.h"
#include "rewrite/substitute.h"
#include "rewrite/translate.h"

namespace cmdsql {
namespace {

// All four stages, always, each on the previous one's result (the empty text included).  Each
// stage knows where the values of variables, fields and embedded queries stand, which it takes as
// data.
std::string rewriteForRead(std::string_view text) {
  bool fieldUnread = false;  // a read keeps an unreadable field reference as written
  PlacedText work = substituteReferences(text, fieldUnread);
  work = translateFunctionNames(std::move(work));
  work = evaluateEmbeddedQueries(std::move(work));
  return evaluateExpression(work.text, work.values);
}

}  // namespace

// The first Read statement is evaluated, the others are not looked at.  A command without kind
// markers comes back as written unless it holds a "#", which makes it an expression to evaluate.
std::string readCommand(std::string_view command, ConnectionHandle connection) {
  classifyCommand(command, CommandKind::Read);
  LibraryState& state = libraryState();
  state.connection = connection;
  if (connection == 0) return std::string();
  if (!state.rawCommand.empty()) {
    if (findText(state.rawCommand, "#") == -1) return state.rawCommand;
    return rewriteForRead(state.rawCommand);
  }
  if (state.readStatements.empty()) return std::string();
  return rewriteForRead(state.readStatements.front());
}

}  // namespace cmdsql
