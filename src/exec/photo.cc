// The photo read: the bytes of a BLOB column for the host.
#include <utility>

#include "command/classifier.h"
#include "exec/executors.h"
#include "rewrite/embedded_query.h"
#include "rewrite/substitute.h"
#include "rewrite/translate.h"

namespace cmdsql {

// The whole command is rewritten once, by the first three stages; an empty result means that an
// embedded query met a BLOB column and left its bytes in lastBlob.  lastBlob is cleared first, so
// a rewriting that fails before it reaches a BLOB column (a refused query, an unknown variable)
// yields no block with length 0 instead of the photo of an earlier call.  A null length pointer
// is not written.
Bytes readPhoto(std::string_view command, ConnectionHandle connection, int32_t* length) {
  LibraryState& state = libraryState();
  state.lastBlob.reset();
  classifyCommand(command, CommandKind::Read);
  state.connection = connection;
  if (connection == 0 || state.readStatements.empty()) return std::string();
  std::string work(command);
  work = substituteVariablesAndFields(work);
  work = translateFunctionNames(work);
  work = evaluateEmbeddedQueries(work);
  if (!textEquals(work, "")) return std::nullopt;
  // Handed over rather than copied: nothing reads lastBlob after this, and the next photo read
  // clears it first.
  Bytes photo = std::move(state.lastBlob);
  state.lastBlob.reset();
  if (length != nullptr) *length = photo ? byteLength(*photo) : 0;
  return photo;
}

}  // namespace cmdsql
