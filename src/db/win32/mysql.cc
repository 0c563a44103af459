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

#include "db/mysql.h"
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

// The 0-based position of the column called `name` (ASCII case ignored), or -1.
int columnIndex(const MysqlApi& api, MysqlResult* result, std::string_view name) {
  const unsigned int count = api.numFields(result);
  for (unsigned int i = 0; i < count; ++i) {
    const MysqlField* field = api.fetchFieldDirect(result, i);
    if (field != nullptr && fieldName(field) != nullptr &&
        compareTextNoCase(fieldName(field), name) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool readField(RecordSetHandle recordSet, int index, std::string& out) {
  out.clear();
  const MysqlApi* api = mysqlApi();
  MysqlResult* result = asRecordSet(recordSet);
  if (api == nullptr || result == nullptr || index < 0) return false;
  if (static_cast<unsigned int>(index) >= api->numFields(result)) return false;
  return withCurrentRow(*api, result, [&](MysqlRow row, const unsigned long* lengths) {
    if (row[index] != nullptr) out.assign(row[index], lengths[index]);
    return true;
  });
}

}  // namespace

bool executeStatement(ConnectionHandle connection, std::string_view sql) {
  const MysqlApi* api = mysqlApi();
  Mysql* mysql = asConnection(connection);
  if (api == nullptr || mysql == nullptr) return false;
  return api->realQuery(mysql, sql.data(), static_cast<unsigned long>(sql.size())) == 0;
}

RecordSetHandle storeResult(ConnectionHandle connection) {
  const MysqlApi* api = mysqlApi();
  Mysql* mysql = asConnection(connection);
  if (api == nullptr || mysql == nullptr) return 0;
  return asHandle(api->storeResult(mysql));
}

bool readFieldText(RecordSetHandle recordSet, int index, std::string& out) {
  return readField(recordSet, index, out);
}

bool readFieldText(RecordSetHandle recordSet, std::string_view name, std::string& out) {
  out.clear();
  const MysqlApi* api = mysqlApi();
  MysqlResult* result = asRecordSet(recordSet);
  if (api == nullptr || result == nullptr) return false;
  const int index = columnIndex(*api, result, name);
  return index >= 0 && readField(recordSet, index, out);
}

bool readFieldBytes(RecordSetHandle recordSet, int index, std::string& out) {
  return readField(recordSet, index, out);
}

void freeResult(RecordSetHandle recordSet) {
  const MysqlApi* api = mysqlApi();
  MysqlResult* result = asRecordSet(recordSet);
  if (api != nullptr && result != nullptr) api->freeResult(result);
}

void beginStatement(ConnectionHandle) {}

void endBatch(ConnectionHandle) {}

std::string escapeText(ConnectionHandle connection, std::string_view text) {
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

}  // namespace cmdsql::db
