// The photo read: the bytes of a BLOB column for the host, in the block handed out.
#include <cstring>

#include "command/classifier.h"
#include "exec/executors.h"
#include "rewrite/embedded_query.h"
#include "rewrite/substitute.h"
#include "rewrite/translate.h"

namespace cmdsql {
namespace {

// The block's head: the 32-bit integers 1 and the byte count.
constexpr std::size_t kHeadBytes = 2 * sizeof(int32_t);

void writeHead(std::string& block) {
  const int32_t head[2] = {1, byteLength(block) - static_cast<int>(kHeadBytes)};
  std::memcpy(block.data(), head, sizeof head);
}

}  // namespace

// The whole command is rewritten once, by the first three stages; an empty result means that an
// embedded query met a BLOB column, whose bytes it added to the block, straight from the result.
// lastBlob is cleared first, as by any photo read, and the bytes never pass through it.  A null
// length pointer is not written.
bool readPhoto(std::string_view command, ConnectionHandle connection, int32_t* length,
               std::string& block) {
  LibraryState& state = libraryState();
  state.lastBlob.reset();
  classifyCommand(command, CommandKind::Read);
  state.connection = connection;
  block.assign(kHeadBytes, '\0');
  if (connection == 0 || state.readStatements.empty()) {
    writeHead(block);
    return true;
  }
  PlacedText work = substituteForReading(command);
  work = translateFunctionNames(std::move(work));
  BlobBlock blob{block};
  work = evaluateEmbeddedQueries(std::move(work), blob);
  if (!work.text.empty()) return false;
  if (!blob.met) {
    // The rewriting failed before it met a BLOB column.
    if (length != nullptr) *length = 0;
    return false;
  }
  // A byte read that failed added nothing; one that broke its promise and took the head with it
  // is taken for that.
  if (block.size() < kHeadBytes) block.assign(kHeadBytes, '\0');
  writeHead(block);
  if (length != nullptr) *length = byteLength(block) - static_cast<int>(kHeadBytes);
  return true;
}

}  // namespace cmdsql
