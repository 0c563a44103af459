// The read command: one value for the host from a read command.
#include "boundary/trace.h"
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
  PlacedText work = substituteForReading(text);  // an unreadable field stays as written
  work = translateFunctionNames(std::move(work));
  work = evaluateEmbeddedQueries(std::move(work));
  return evaluateExpression(work.text, work.values);
}

// A text that looks like a Read statement but lacks its marker "{&R&select" ("{&R&selct 1}",
// "{R&select 1}") comes back as written; the caller hears of it as a warning.
void warnOfMisspelledMarker(std::string_view text) {
  const bool looksLikeRead =
      findText(text, "&R&", 1, true) != -1 || findText(text, "{R&", 1, true) != -1;
  if (looksLikeRead && findText(text, "{&R&select", 1, true) == -1) {
    trace::warning(
        concatTexts("no {&R&select marker: the Read statement is left as written: ", text));
  }
}

}  // namespace

// The first Read statement is evaluated, the others are not looked at.  A command without kind
// markers comes back as written unless it holds a "#", which makes it an expression to evaluate.
std::string readCommand(std::string_view command, ConnectionHandle connection) {
  const bool raw = classifyCommand(command, CommandKind::Read);
  LibraryState& state = libraryState();
  state.connection = connection;
  if (connection == 0) return std::string();
  if (raw && !command.empty()) {
    warnOfMisspelledMarker(command);
    if (findText(command, "#") == -1) return std::string(command);
    return rewriteForRead(command);
  }
  if (state.readStatements.empty()) return std::string();
  if (state.readStatements.size() > 1) {
    trace::warning("only the first Read statement is evaluated; the others are left out");
  }
  warnOfMisspelledMarker(state.readStatements.front());
  return rewriteForRead(state.readStatements.front());
}

}  // namespace cmdsql
