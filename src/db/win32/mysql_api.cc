/*
 * Binds the MySQL C API at run time by finding a DLL and filling one process-wide table of
 * function pointers. mysqlApi() drives the work: candidateNames() gives the names,
 * findMysqlModule() turns one into a module, and bindAll() fills the table, which is handed out
 * only when complete. A step that fails leaves its reason in problem(), where mysqlApiProblem()
 * reads it.
 */
#include "db/win32/mysql_api.h"

#include <windows.h>

#include <string>
#include <vector>

#include "text/text.h"

namespace cmdsql::db {
namespace {

// Why the API is not bound yet; the empty text once it is.
std::string& problem() {
  static std::string text;
  return text;
}

// The DLL names to try, in order.
std::vector<std::string> candidateNames() {
  char configured[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("CMDSQL_MYSQL_DLL", configured, sizeof configured);
  // On success the length leaves out the terminating zero; for a buffer too small it is the size
  // needed, zero included. With MAX_PATH at 260, a path of 259 characters returns 259 and is
  // taken, while one of 260 returns 261 and is not.
  if (length > 0 && length < sizeof configured) return {std::string(configured, length)};
  return {"libmysql.dll", "libmariadb.dll"};
}

struct FoundModule {
  HMODULE module = nullptr;
  std::string name;
};

FoundModule findMysqlModule() {
  const std::vector<std::string> names = candidateNames();
  // Every name is looked up among the loaded modules before anything is loaded, so a
  // libmariadb.dll the host already uses wins over a libmysql.dll that is only on disk.
  for (const std::string& name : names) {
    if (HMODULE loaded = GetModuleHandleA(name.c_str())) return {loaded, name};
  }
  std::string tried;
  for (const std::string& name : names) {
    if (HMODULE loaded = LoadLibraryA(name.c_str())) return {loaded, name};
    // Read at once, since later calls may change the thread's last error.
    const DWORD error = GetLastError();
    tried += concatTexts(tried.empty() ? "" : ", ", name, " (Windows error ",
                         numberToText(static_cast<int64_t>(error)), ")");
  }
  problem() = concatTexts(
      names.size() == 1 ? "the MySQL DLL could not be loaded: " : "no MySQL DLL could be loaded: ",
      tried);
  return {};
}

template <typename Function>
bool bind(const FoundModule& found, const char* name, Function& target) {
  FARPROC entry = GetProcAddress(found.module, name);
  // FARPROC is a generic function pointer; the C API's own signature is stated by `target`.
  target = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(entry));
  if (entry == nullptr) {
    problem() = concatTexts("the MySQL DLL ", found.name, " lacks the function ", name);
  }
  return entry != nullptr;
}

bool bindAll(const FoundModule& found, MysqlApi& api) {
  // The chain stops at the first missing function, so problem() names that one. Pointers set
  // before it stay in `api`, which mysqlApi() then keeps back.
  return bind(found, "mysql_real_query", api.realQuery) &&
         bind(found, "mysql_store_result", api.storeResult) &&
         bind(found, "mysql_free_result", api.freeResult) &&
         bind(found, "mysql_num_fields", api.numFields) &&
         bind(found, "mysql_fetch_field_direct", api.fetchFieldDirect) &&
         bind(found, "mysql_fetch_row", api.fetchRow) &&
         bind(found, "mysql_fetch_lengths", api.fetchLengths) &&
         bind(found, "mysql_data_seek", api.dataSeek) &&
         bind(found, "mysql_row_tell", api.rowTell) && bind(found, "mysql_row_seek", api.rowSeek) &&
         bind(found, "mysql_real_escape_string", api.realEscapeString) &&
         bind(found, "mysql_field_count", api.fieldCount) &&
         bind(found, "mysql_more_results", api.moreResults) &&
         bind(found, "mysql_next_result", api.nextResult) &&
         bind(found, "mysql_errno", api.errorNumber) && bind(found, "mysql_error", api.error) &&
         bind(found, "mysql_sqlstate", api.sqlState) &&
         bind(found, "mysql_affected_rows", api.affectedRows) &&
         bind(found, "mysql_warning_count", api.warningCount);
}

}  // namespace

const MysqlApi* mysqlApi() {
  // Until a DLL is bound every call looks again: the host may load its MySQL DLL after its
  // first call of the library.
  static MysqlApi api;
  static bool bound = false;
  if (!bound) {
    const FoundModule found = findMysqlModule();
    bound = found.module != nullptr && bindAll(found, api);
    if (bound) problem().clear();
  }
  return bound ? &api : nullptr;
}

std::string mysqlApiProblem() {
  return problem();
}

}  // namespace cmdsql::db
