// The call executor: runs the Call statements of a command, each through the routine that its
// statement names.
//
// Every statement is taken apart before the first routine runs, so a malformed statement
// anywhere in the command keeps every routine from running.  The argument text is split only
// when its routine is about to be called: a malformed one stops the command there, after the
// routines of the earlier statements have run.
#include <utility>
#include <vector>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "command/classifier.h"
#include "exec/call_record.h"
#include "exec/executors.h"
#include "platform/routine_loader.h"
#include "text/text.h"

namespace cmdsql {

std::optional<CallRecord> takeCallStatementApart(std::string_view statement) {
  const int open = findText(statement, "(");
  const int close = findLastText(statement, ")");
  const std::string callText = midText(statement, open + 1, close - open - 1);
  TextList pieces = splitText(callText, ",");
  if (pieces.size() != 3) return std::nullopt;
  return CallRecord{std::move(pieces[0]), std::move(pieces[1]), std::move(pieces[2])};
}

std::optional<CallArguments> splitCallArguments(std::string_view argumentText) {
  TextList pieces = splitText(argumentText, "?");
  if (pieces.size() != 2) return std::nullopt;
  return CallArguments{std::move(pieces[0]), std::move(pieces[1])};
}

std::optional<std::string> runCallStatements(ConnectionHandle connection,
                                             std::string_view command) {
  libraryState().connection = connection;  // 0 is passed on to the routines as it is
  classifyCommand(command, CommandKind::Call);

  if (libraryState().callStatements.empty()) {
    trace::reason("the command has no Call statements ({&Z&call(FILE,ROUTINE,FIRST?SECOND)})");
  }
  std::vector<CallRecord> records;
  for (const std::string& statement : libraryState().callStatements) {
    std::optional<CallRecord> record = takeCallStatementApart(statement);
    if (!record) {
      trace::reason(
          concatTexts("a Call statement that is not call(FILE,ROUTINE,ARGUMENTS): ", statement));
      return std::string();
    }
    records.push_back(std::move(*record));
  }

  std::optional<std::string> result = std::string();
  for (const CallRecord& record : records) {
    // Bound anew for every record, so each statement calls the routine it names.  A file that
    // cannot be loaded or lacks the entry ends the command like any other malformed statement.
    std::string failure;
    const RoutineEntry routine = bindRoutine(record.libraryFile, record.entryName, &failure);
    if (routine == nullptr) {
      trace::reason(failure);
      return std::string();
    }
    const std::optional<CallArguments> arguments = splitCallArguments(record.argumentText);
    if (!arguments) {
      trace::reason(concatTexts("the arguments of ", record.entryName,
                                " are not FIRST?SECOND: ", record.argumentText));
      return std::string();
    }

    const char* answer =
        routine(libraryState().connection, arguments->first.c_str(), arguments->second.c_str());
    // Copied at once: the routine's memory is its own and may change with its next call.
    if (answer == nullptr) {
      result.reset();
    } else {
      result = std::string(answer);
    }
    libraryState().callStatements.clear();
  }
  return result;
}

}  // namespace cmdsql
