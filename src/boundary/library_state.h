// The one process-wide state of the library.
//
// Every export reads and writes this one record; nothing is held per caller, per connection or
// per thread, and there is no lock: the host makes one call at a time.  The record is built on
// the first call of any export (libraryState() builds it) and released when the library is
// unloaded; the host's connection and record set are only numbers here and are never closed.
#ifndef CMDSQL_BOUNDARY_LIBRARY_STATE_H_
#define CMDSQL_BOUNDARY_LIBRARY_STATE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/handles.h"
#include "text/text.h"

namespace cmdsql {

// An ordered list of statement texts, numbered from 1, owning copies of its texts.
using StatementList = TextList;

// Bytes that may be absent: std::nullopt is "no block", an empty string a block of 0 bytes.
using Bytes = std::optional<std::string>;

struct FieldAssignment {
  std::string fieldName;  // as written in the statement, backquotes included
  std::string value;
};

struct TableEntry {
  std::string tableName;  // as the first statement that named the table wrote it
  std::vector<FieldAssignment> fields;
};

// Table entries collected by write commands, in the order they were created.  Table names are
// unique ignoring ASCII case, so are field names within an entry, and every entry holds at least
// one assignment.  Only insert execution empties it.
using InsertBuffer = std::vector<TableEntry>;

// Where the insert buffer's tables and fields stand, by their names with ASCII letters in lower
// case, so that a write finds its place without a walk through the buffer.  Kept by the write
// side; it covers the first `entries` entries and is rebuilt when the buffer has another count.
struct InsertBufferIndex {
  std::unordered_map<std::string, std::size_t> tables;  // folded table name -> entry
  std::unordered_map<std::string, std::size_t> fields;  // entry + ":" + folded field -> 1 + place
  std::size_t entries = 0;
};

struct LibraryState {
  ConnectionHandle connection = 0;
  StatementList insertStatements;
  InsertBuffer insertBuffer;
  InsertBufferIndex insertBufferIndex;
  // A statement of a write command failed since the buffer was last executed: the buffer lacks
  // part of what was asked for, and the next insert execution answers false.
  bool insertBufferIncomplete = false;
  std::string rawCommand;
  StatementList readStatements;
  StatementList updateStatements;
  StatementList callStatements;
  TextList variableValues;
  RecordSetHandle recordSet = 0;
  TextList categoryPrefixes;
  Bytes lastBlob;
  TextList expressionPieces;
  std::optional<std::string> keptCallResult = std::string();  // none after a null routine answer
  std::string keptReadResult;
  Bytes keptPhotoResult;  // the whole block handed out: int32 1, int32 count, then the bytes
  std::string
      sparePhotoBlock;  // the memory of the block before it (when small): the next is built there
};

// The seven function-category prefixes of the command dictionary, in their order (GBK).
const TextList& defaultCategoryPrefixes();

// The state, built on first use.
LibraryState& libraryState();

// Releases everything the state holds and forgets it; the next libraryState() builds it anew.
// Used by tests that need a fresh state; unloading the library releases it the same way.
void resetLibraryState();

}  // namespace cmdsql

#endif  // CMDSQL_BOUNDARY_LIBRARY_STATE_H_
