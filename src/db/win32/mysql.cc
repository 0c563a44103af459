// The MySQL operations on Windows: the host's MYSQL and MYSQL_RES pointers used through the C API
// of the host's own MySQL DLL (see db/win32/mysql_api.h).
//
// The current row of a record set.  The library reads fields of the row that the host's cursor
// stands on without moving the cursor: that is the row most recently fetched with
// mysql_fetch_row, or the first row when none has been fetched yet (a record set fresh from
// storeResult therefore stands on its first row).  The C API has no call that returns the
// current row, so it is found again by walking a buffered result from the start up to the
// cursor (mysql_data_seek, mysql_row_tell) and the cursor is put back where it was, with the
// same current row.  Record sets must be buffered (mysql_store_result); an unbuffered one has
// no current row here.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "db/operations.h"
#include "db/win32/mysql_api.h"
#include "text/text.h"

namespace cmdsql::db {
namespace {

// Looks up the current row of `result` and, when there is one, hands its values and their
// lengths to `use`.  Leaves the cursor as it was.  False when there is no current row.
template <typename Use>
bool withCurrentRow(const MysqlApi& api, MysqlResult* result, Use use) {
  MysqlRows* const cursor = api.rowTell(result);
  api.dataSeek(result, 0);
  MysqlRows* const start = api.rowTell(result);
  if (start == nullptr) {
    // No rows, or an unbuffered result that cannot be walked.
    api.rowSeek(result, cursor);
    return false;
  }
  if (start == cursor) {
    // Nothing fetched yet: the first row, and the cursor back before it.
    MysqlRow row = api.fetchRow(result);
    unsigned long* lengths = api.fetchLengths(result);
    const bool found = row != nullptr && lengths != nullptr && use(row, lengths);
    api.rowSeek(result, cursor);
    return found;
  }
  // Fetch up to the cursor; the row fetched last is the host's current row.  Seeking to it and
  // fetching it once more leaves both the cursor and the current row as the host had them.
  MysqlRows* current = start;
  for (MysqlRows* next = start; next != cursor && next != nullptr; next = api.rowTell(result)) {
    current = next;
    if (api.fetchRow(result) == nullptr) break;
  }
  api.rowSeek(result, current);
  MysqlRow row = api.fetchRow(result);
  unsigned long* lengths = api.fetchLengths(result);
  return row != nullptr && lengths != nullptr && use(row, lengths);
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

enum class Output { kText, kBytes };

bool readField(RecordSetHandle recordSet, int index, Output output, std::string& out) {
  out.clear();
  const MysqlApi* api = mysqlApi();
  MysqlResult* result = asRecordSet(recordSet);
  if (api == nullptr || result == nullptr || index < 0) return false;
  if (static_cast<unsigned int>(index) >= api->numFields(result)) return false;
  return withCurrentRow(*api, result, [&](MysqlRow row, const unsigned long* lengths) {
    if (row[index] == nullptr) return true;
    out.assign(row[index], lengths[index]);
    // A text is the value up to its first zero byte.
    if (output == Output::kText) out.resize(std::strlen(out.c_str()));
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
  return asHandle(api->storeResult(mysql));
}

bool readTextAt(RecordSetHandle recordSet, int index, std::string& out) {
  return readField(recordSet, index, Output::kText, out);
}

bool readTextNamed(RecordSetHandle recordSet, std::string_view name, std::string& out) {
  out.clear();
  const MysqlApi* api = mysqlApi();
  MysqlResult* result = asRecordSet(recordSet);
  if (api == nullptr || result == nullptr) return false;
  const int index = columnIndex(*api, result, name);
  return index >= 0 && readField(recordSet, index, Output::kText, out);
}

bool readBytes(RecordSetHandle recordSet, int index, std::string& out) {
  return readField(recordSet, index, Output::kBytes, out);
}

void freeResult(RecordSetHandle recordSet) {
  const MysqlApi* api = mysqlApi();
  MysqlResult* result = asRecordSet(recordSet);
  if (api != nullptr && result != nullptr) api->freeResult(result);
}

bool columnIsBlob(RecordSetHandle recordSet, int index) {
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

const Operations& defaultOperations() {
  static const Operations operations = {
      execute,   store,       readTextAt,         readTextNamed,
      readBytes, freeResult,  dropPendingResults, dropPendingResults,
      escape,    columnIsBlob};
  return operations;
}

}  // namespace cmdsql::db
