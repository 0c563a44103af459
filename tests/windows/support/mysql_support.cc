// The host side of the MySQL support component for the Windows test programs: what a Windows
// host does with its MySQL C API DLL.  Handles are the DLL's own MYSQL and MYSQL_RES pointers,
// which is what cmdsql.dll expects from a Windows host; a record set stands on its first row.
//
// Unlike the Linux component there is no table of handles: a handle that was closed or freed is
// a dangling pointer, which a host must not pass on (the tests that do so on Linux are left out
// of the Windows runs).
#include <mysql.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmdsql/mysql_support.h"

namespace {

std::string& connectError() {
  static std::string text;
  return text;
}

MYSQL* asMysql(int32_t handle) {
  return reinterpret_cast<MYSQL*>(static_cast<intptr_t>(handle));
}
MYSQL_RES* asResult(int32_t handle) {
  return reinterpret_cast<MYSQL_RES*>(static_cast<intptr_t>(handle));
}
int32_t asHandle(const void* pointer) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(pointer));
}

}  // namespace

extern "C" {

// A null host is the test server's own machine: Windows clients reach it over TCP, on the port
// of the test environment when none is given.
int32_t cmdsql_mysql_connect(const char* host, unsigned int port, const char* user,
                             const char* password, const char* database, const char*) {
  if (host == nullptr) {
    host = "127.0.0.1";
    if (port == 0) {
      const char* testPort = std::getenv("CMDSQL_TEST_PORT");
      port = testPort != nullptr ? static_cast<unsigned int>(std::atoi(testPort)) : 0;
    }
  }
  MYSQL* mysql = mysql_init(nullptr);
  if (mysql == nullptr) return 0;
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "gbk");
  if (mysql_real_connect(mysql, host, user, password, database, port, nullptr, 0) == nullptr) {
    connectError() = mysql_error(mysql);
    mysql_close(mysql);
    return 0;
  }
  return asHandle(mysql);
}

int32_t cmdsql_mysql_adopt(void* mysql) {
  return asHandle(mysql);
}

const char* cmdsql_mysql_last_error(int32_t connection) {
  return connection == 0 ? connectError().c_str() : mysql_error(asMysql(connection));
}

int32_t cmdsql_mysql_query(int32_t connection, const char* sql) {
  MYSQL* mysql = asMysql(connection);
  if (mysql == nullptr || sql == nullptr || mysql_query(mysql, sql) != 0) return 0;
  MYSQL_RES* result = mysql_store_result(mysql);
  if (result == nullptr) return 0;
  mysql_fetch_row(result);
  return asHandle(result);
}

int cmdsql_mysql_next_row(int32_t record_set) {
  MYSQL_RES* result = asResult(record_set);
  return result != nullptr && mysql_fetch_row(result) != nullptr ? 1 : 0;
}

void cmdsql_mysql_free(int32_t record_set) {
  if (MYSQL_RES* result = asResult(record_set)) mysql_free_result(result);
}

void cmdsql_mysql_disconnect(int32_t connection) {
  if (MYSQL* mysql = asMysql(connection)) mysql_close(mysql);
}

// A Windows host reads the reason of the last failed call from cmdsql.dll itself, through its
// export cmdsql_last_reason (ordinal 11); null when the DLL is not loaded or has no such export.
const char* cmdsql_mysql_last_reason(void) {
  HMODULE dll = GetModuleHandleA("cmdsql.dll");
  if (dll == nullptr) return nullptr;
  using LastReason = const char*(__stdcall*)();
  FARPROC entry = GetProcAddress(dll, "cmdsql_last_reason");
  if (entry == nullptr) return nullptr;
  return reinterpret_cast<LastReason>(reinterpret_cast<void (*)()>(entry))();
}

}  // extern "C"
