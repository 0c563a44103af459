// The MySQL operations on Windows: the host's MYSQL and MYSQL_RES pointers used through the C API
// of the host's own MySQL DLL (see db/win32/mysql_api.h).
//
// The current row of a record set.  The library reads fields of the row that the host's cursor
// stands on without moving the cursor, as the Linux support component's record sets do: the row
// most recently fetched with mysql_fetch_row; when nothing has been fetched since the set was
// stored or its cursor put somewhere (mysql_data_seek, mysql_row_seek), the row the cursor
// points at, the next one to fetch (so a fresh set stands on its first row, and
// mysql_data_seek(res, 1) on its second); no row after a fetch past the end.  The C API tells
// whether a row was fetched (mysql_fetch_lengths answers for it only) but has no call that
// returns that row, and its rows are a list that can only be walked forward, so a fetched row is
// found as the row whose successor is the cursor (mysql_row_tell), by walking a buffered result.
// The cursor is put back where it was, with the same current row.  Record sets must be buffered
// (mysql_store_result); an unbuffered one has no current row here.
//
// Choices:
//   - The walk starts where the last one ended: the record set read last, the row found and the
//     cursor it was found at are remembered.  A host that reads fields of each row as it steps
//     forward therefore costs one step per row, whatever the size of the set.  A cursor moved
//     backwards (mysql_data_seek, mysql_row_seek) is not met walking forward; the walk then
//     starts again from the first row.
//   - What is remembered is forgotten whenever the host sets its record set
//     (forgetRecordSetPositions) and when the library stores or frees a result of its own: a
//     freed record set's pointer may come back for a new one, whose rows the old positions do
//     not belong to.  It is also used only while the set's first row is the one it was found in.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "db/operations.h"
#include "db/win32/mysql_api.h"
#include "text/text.h"

namespace cmdsql::db {
namespace {

// Where the current row of a record set was found last: the set, its first row, the cursor
// then and the row found.  One record set at a time is read after the host moved its cursor:
// the host's current one (the library reads its own results before any fetch).
struct KnownPosition {
  MysqlResult* result = nullptr;
  MysqlRows* first = nullptr;
  MysqlRows* cursor = nullptr;
  MysqlRows* row = nullptr;
};

KnownPosition& knownPosition() {
  static KnownPosition position;
  return position;
}

void forget(MysqlResult* result) {
  if (knownPosition().result == result) knownPosition() = KnownPosition();
}

// Walks forward from the row `from` and gives the row whose successor is `cursor`, or null when
// the walk reaches the end without meeting `cursor` (it lies before `from`).  Moves the cursor.
MysqlRows* rowBefore(const MysqlApi& api, MysqlResult* result, MysqlRows* from, MysqlRows* cursor) {
  api.rowSeek(result, from);
  for (MysqlRows* row = from; api.fetchRow(result) != nullptr;) {
    MysqlRows* const next = api.rowTell(result);
    if (next == cursor) return row;
    row = next;
  }
  return nullptr;
}

// The row the host's cursor stands on, given the cursor and the set's first row.  Moves the
// cursor.
MysqlRows* currentRow(const MysqlApi& api, MysqlResult* result, MysqlRows* first,
                      MysqlRows* cursor) {
  const KnownPosition& known = knownPosition();
  if (known.result == result && known.first == first) {
    if (known.cursor == cursor) return known.row;
    // A cursor at the end moves nowhere but backwards.
    if (known.cursor != nullptr) {
      if (MysqlRows* row = rowBefore(api, result, known.cursor, cursor)) return row;
    }
  }
  return rowBefore(api, result, first, cursor);
}

// Looks up the current row of `result` and, when there is one, hands its values and their
// lengths to `use`.  Leaves the cursor and the host's current row as they were.  False when
// there is no current row.
template <typename Use>
bool withCurrentRow(const MysqlApi& api, MysqlResult* result, Use use) {
  MysqlRows* const cursor = api.rowTell(result);
  // Asked before anything moves: the C API has lengths only for a row fetched since the set was
  // stored or its cursor was last put somewhere.
  if (api.fetchLengths(result) == nullptr) {
    // Nothing fetched since: the host's cursor stands on the row it points at, the next to fetch
    // (none at the end, or past it).  It is fetched and the cursor put back, which leaves the
    // host with nothing fetched again.
    if (cursor == nullptr) return false;
    MysqlRow values = api.fetchRow(result);
    unsigned long* lengths = api.fetchLengths(result);
    const bool used = values != nullptr && lengths != nullptr && use(values, lengths);
    api.rowSeek(result, cursor);
    return used;
  }
  api.dataSeek(result, 0);
  MysqlRows* const first = api.rowTell(result);
  // No rows, or an unbuffered result that cannot be walked.
  MysqlRows* const row = first == nullptr ? nullptr : currentRow(api, result, first, cursor);
  if (row == nullptr) {
    api.rowSeek(result, cursor);
    return false;
  }
  knownPosition() = {result, first, cursor, row};
  // Fetching the current row once more makes it the host's current row again (a seek forgets the
  // current row); the cursor then stands after it, where it was.
  api.rowSeek(result, row);
  MysqlRow values = api.fetchRow(result);
  unsigned long* lengths = api.fetchLengths(result);
  if (api.rowTell(result) != cursor) api.rowSeek(result, cursor);
  return values != nullptr && lengths != nullptr && use(values, lengths);
}

// The 0-based position of the column called `name`: the exact name, else the first that matches
// ignoring ASCII case; -1 when there is none.
int columnIndex(const MysqlApi& api, MysqlResult* result, std::string_view name) {
  const unsigned int count = api.numFields(result);
  int ignoringCase = -1;
  for (unsigned int i = 0; i < count; ++i) {
    const MysqlField* field = api.fetchFieldDirect(result, i);
    if (field == nullptr || fieldName(field) == nullptr) continue;
    if (fieldName(field) == name) return static_cast<int>(i);
    if (ignoringCase < 0 && compareTextNoCase(fieldName(field), name) == 0) {
      ignoringCase = static_cast<int>(i);
    }
  }
  return ignoringCase;
}

// The connections on which a statement that the library ran left a result set not stored yet.
std::unordered_set<Mysql*>& pendingResults() {
  static std::unordered_set<Mysql*> connections;
  return connections;
}

// Reads and drops whatever results the connection still holds from the library's statements,
// so that it accepts the next one.
void drainResults(const MysqlApi& api, Mysql* mysql) {
  if (pendingResults().erase(mysql) > 0) {
    if (MysqlResult* result = api.storeResult(mysql)) api.freeResult(result);
  }
  while (api.moreResults(mysql) && api.nextResult(mysql) == 0) {
    if (api.fieldCount(mysql) > 0) {
      if (MysqlResult* result = api.storeResult(mysql)) api.freeResult(result);
    }
  }
}

enum class Output { Text, Bytes };

// Adds the field of the current row at the end of `out`: a text up to its first zero byte, bytes
// whole, NULL as nothing.  Leaves `out` as it was when there is no such field or row.
bool addField(RecordSetHandle recordSet, int index, Output output, std::string& out) {
  const MysqlApi* api = mysqlApi();
  MysqlResult* result = asRecordSet(recordSet);
  if (api == nullptr || result == nullptr || index < 0) return false;
  if (static_cast<unsigned int>(index) >= api->numFields(result)) return false;
  return withCurrentRow(*api, result, [&](MysqlRow row, const unsigned long* lengths) {
    const char* value = row[index];
    if (value == nullptr) return true;
    std::size_t length = lengths[index];
    if (output == Output::Text) {
      if (const void* zero = std::memchr(value, '\0', length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - value);
      }
    }
    out.append(value, length);
    return true;
  });
}

bool execute(ConnectionHandle connection, std::string_view sql) {
  const MysqlApi* api = mysqlApi();
  Mysql* mysql = asConnection(connection);
  if (api == nullptr || mysql == nullptr) return false;
  drainResults(*api, mysql);
  if (api->realQuery(mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    return false;
  }
  if (api->fieldCount(mysql) > 0) pendingResults().insert(mysql);
  return true;
}

RecordSetHandle store(ConnectionHandle connection) {
  const MysqlApi* api = mysqlApi();
  Mysql* mysql = asConnection(connection);
  if (api == nullptr || mysql == nullptr || pendingResults().erase(mysql) == 0) return 0;
  MysqlResult* result = api->storeResult(mysql);
  forget(result);
  return asHandle(result);
}

bool readTextAt(RecordSetHandle recordSet, int index, std::string& out) {
  out.clear();
  return addField(recordSet, index, Output::Text, out);
}

bool readTextNamed(RecordSetHandle recordSet, std::string_view name, std::string& out) {
  out.clear();
  const MysqlApi* api = mysqlApi();
  MysqlResult* result = asRecordSet(recordSet);
  if (api == nullptr || result == nullptr) return false;
  const int index = columnIndex(*api, result, name);
  return index >= 0 && addField(recordSet, index, Output::Text, out);
}

bool readBytes(RecordSetHandle recordSet, int index, std::string& out) {
  return addField(recordSet, index, Output::Bytes, out);
}

void release(RecordSetHandle recordSet) {
  const MysqlApi* api = mysqlApi();
  MysqlResult* result = asRecordSet(recordSet);
  if (api != nullptr && result != nullptr) api->freeResult(result);
  forget(result);
}

bool blobColumn(RecordSetHandle recordSet, int index) {
  const MysqlApi* api = mysqlApi();
  MysqlResult* result = asRecordSet(recordSet);
  if (api == nullptr || result == nullptr || index < 0) return false;
  if (static_cast<unsigned int>(index) >= api->numFields(result)) return false;
  const MysqlField* field = api->fetchFieldDirect(result, static_cast<unsigned int>(index));
  return field != nullptr && isBlobField(field);
}

// Before each statement of a batch and at its end: pending results are dropped; transactions
// stay with the host, which owns the connection.
void dropPendingResults(ConnectionHandle connection) {
  const MysqlApi* api = mysqlApi();
  Mysql* mysql = asConnection(connection);
  if (api != nullptr && mysql != nullptr) drainResults(*api, mysql);
}

std::string escape(ConnectionHandle connection, std::string_view text) {
  const MysqlApi* api = mysqlApi();
  Mysql* mysql = asConnection(connection);
  if (api == nullptr || mysql == nullptr) return std::string();
  std::string escaped(text.size() * 2 + 1, '\0');
  const unsigned long length = api->realEscapeString(mysql, escaped.data(), text.data(),
                                                     static_cast<unsigned long>(text.size()));
  if (length == static_cast<unsigned long>(-1)) return std::string();
  escaped.resize(length);
  return escaped;
}

}  // namespace

void forgetRecordSetPositions() {
  knownPosition() = KnownPosition();
}

// Read from the host's client as the support component reads it on Linux: after a stored
// result the affected rows are the rows stored, before it -1.
StatementOutcome lastStatementOutcome(ConnectionHandle connection) {
  StatementOutcome outcome;
  const MysqlApi* api = mysqlApi();
  if (api == nullptr) {
    outcome.message = mysqlApiProblem();
    return outcome;
  }
  Mysql* mysql = asConnection(connection);
  if (mysql == nullptr) return outcome;
  outcome.errorNumber = api->errorNumber(mysql);
  if (outcome.errorNumber != 0) {
    if (const char* state = api->sqlState(mysql)) outcome.sqlState = state;
  }
  if (const char* message = api->error(mysql)) outcome.message = message;
  outcome.hasResultSet = api->fieldCount(mysql) > 0;
  const unsigned long long rows = api->affectedRows(mysql);
  outcome.count = rows == static_cast<unsigned long long>(-1) ? -1 : static_cast<int64_t>(rows);
  return outcome;
}

unsigned warningCount(ConnectionHandle connection) {
  const MysqlApi* api = mysqlApi();
  Mysql* mysql = asConnection(connection);
  return api != nullptr && mysql != nullptr ? api->warningCount(mysql) : 0;
}

const Operations& defaultOperations() {
  static const Operations operations = {
      execute,   store,     readTextAt,         readTextNamed,
      readBytes, release,   dropPendingResults, dropPendingResults,
      escape,    blobColumn};
  return operations;
}

}  // namespace cmdsql::db
