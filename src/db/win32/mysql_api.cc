#include "db/win32/mysql_api.h"

#include <windows.h>

#include <string>
#include <vector>

namespace cmdsql::db {
namespace {

// The DLL names to try, in order.
std::vector<std::string> candidateNames() {
  char configured[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("CMDSQL_MYSQL_DLL", configured, sizeof configured);
  if (length > 0 && length < sizeof configured) return {std::string(configured, length)};
  return {"libmysql.dll", "libmariadb.dll"};
}

HMODULE findMysqlModule() {
  const std::vector<std::string> names = candidateNames();
  for (const std::string& name : names) {
    if (HMODULE loaded = GetModuleHandleA(name.c_str())) return loaded;
  }
  for (const std::string& name : names) {
    if (HMODULE loaded = LoadLibraryA(name.c_str())) return loaded;
  }
  return nullptr;
}

template <typename Function>
bool bind(HMODULE module, const char* name, Function& target) {
  FARPROC entry = GetProcAddress(module, name);
  // FARPROC is a generic function pointer; the C API's own signature is stated by `target`.
  target = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(entry));
  return entry != nullptr;
}

bool bindAll(HMODULE module, MysqlApi& api) {
  return bind(module, "mysql_real_query", api.realQuery) &&
         bind(module, "mysql_store_result", api.storeResult) &&
         bind(module, "mysql_free_result", api.freeResult) &&
         bind(module, "mysql_num_fields", api.numFields) &&
         bind(module, "mysql_fetch_field_direct", api.fetchFieldDirect) &&
         bind(module, "mysql_fetch_row", api.fetchRow) &&
         bind(module, "mysql_fetch_lengths", api.fetchLengths) &&
         bind(module, "mysql_data_seek", api.dataSeek) &&
         bind(module, "mysql_row_tell", api.rowTell) &&
         bind(module, "mysql_row_seek", api.rowSeek) &&
         bind(module, "mysql_real_escape_string", api.realEscapeString) &&
         bind(module, "mysql_field_count", api.fieldCount) &&
         bind(module, "mysql_more_results", api.moreResults) &&
         bind(module, "mysql_next_result", api.nextResult);
}

}  // namespace

const MysqlApi* mysqlApi() {
  // Until a DLL is bound every call looks again: the host may load its MySQL DLL after its
  // first call of the library.
  static MysqlApi api;
  static bool bound = false;
  if (!bound) {
    HMODULE module = findMysqlModule();
    bound = module != nullptr && bindAll(module, api);
  }
  return bound ? &api : nullptr;
}

}  // namespace cmdsql::db
