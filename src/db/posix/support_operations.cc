// The operations on Linux: calls of the host's MySQL support component, libcmdsql_mysql.so.
#include <string>

#include "cmdsql/mysql_support.h"
#include "db/operations.h"

namespace cmdsql::db {
namespace {

bool execute(ConnectionHandle connection, std::string_view sql) {
  return cmdsql_mysql_execute_statement(connection, sql.data(), sql.size()) == 1;
}

RecordSetHandle store(ConnectionHandle connection) {
  return cmdsql_mysql_store_result(connection);
}

bool read(RecordSetHandle recordSet, int index, const char* name, int output, std::string& out) {
  const char* value = nullptr;
  size_t length = 0;
  bool ok = cmdsql_mysql_read_field(recordSet, index, name, output, &value, &length) == 1;
  if (ok) {
    out.assign(value, length);
  } else {
    out.clear();
  }
  return ok;
}

bool readTextAt(RecordSetHandle recordSet, int index, std::string& out) {
  return read(recordSet, index, nullptr, CMDSQL_MYSQL_TEXT, out);
}

bool readTextNamed(RecordSetHandle recordSet, std::string_view name, std::string& out) {
  std::string zeroTerminated(name);
  return read(recordSet, -1, zeroTerminated.c_str(), CMDSQL_MYSQL_TEXT, out);
}

bool readBytes(RecordSetHandle recordSet, int index, std::string& out) {
  return read(recordSet, index, nullptr, CMDSQL_MYSQL_BYTES, out);
}

void freeResult(RecordSetHandle recordSet) {
  cmdsql_mysql_free_result(recordSet);
}

void beginStatement(ConnectionHandle connection) {
  cmdsql_mysql_begin_statement(connection);
}

void endBatch(ConnectionHandle connection) {
  cmdsql_mysql_end_batch(connection);
}

std::string escape(ConnectionHandle connection, std::string_view text) {
  std::string out(2 * text.size() + 1, '\0');
  size_t written =
      cmdsql_mysql_escape_text(connection, text.data(), text.size(), out.data(), out.size());
  if (written == static_cast<size_t>(-1)) return std::string();
  out.resize(written);
  return out;
}

}  // namespace

const Operations& defaultOperations() {
  static const Operations operations = {execute,        store,     readTextAt,
                                        readTextNamed,  readBytes, freeResult,
                                        beginStatement, endBatch,  escape};
  return operations;
}

}  // namespace cmdsql::db
