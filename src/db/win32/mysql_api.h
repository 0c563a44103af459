// The MySQL C API of the host's MySQL DLL, bound at run time.
//
// A Windows host passes the handles of its own MySQL client: in a 32-bit process a connection
// handle is the host's MYSQL pointer and a record set handle its MYSQL_RES pointer, both of the
// MySQL C API DLL that the host loaded.  The library links no MySQL import library; it finds
// the host's DLL and takes the few functions it needs with GetProcAddress, so the pointers are
// always used with the DLL that made them.
//
// Which DLL: the first of these that is already loaded in the process, else the first that
// loads with LoadLibraryA:
//   - the file named by the environment variable CMDSQL_MYSQL_DLL, when it is set and not empty
//     (then only that one is tried);
//   - otherwise libmysql.dll, then libmariadb.dll.
// The DLL is looked for on the first database operation, and again on later ones until one is
// found; once bound it is kept for the life of the process.  A DLL that the library loaded
// itself is never released, since record sets of it may still be held.
#ifndef CMDSQL_DB_WIN32_MYSQL_API_H_
#define CMDSQL_DB_WIN32_MYSQL_API_H_

#include <cstdint>
#include <string>

namespace cmdsql::db {

// The C API's types, kept opaque: only pointers to them cross the boundary.
struct Mysql;
struct MysqlResult;
struct MysqlField;
struct MysqlRows;
using MysqlRow = char**;

// The MySQL C API declares its functions STDCALL, which is __stdcall on Windows.
#define CMDSQL_MYSQL_CALL __stdcall

struct MysqlApi {
  int(CMDSQL_MYSQL_CALL* realQuery)(Mysql*, const char*, unsigned long);
  MysqlResult*(CMDSQL_MYSQL_CALL* storeResult)(Mysql*);
  void(CMDSQL_MYSQL_CALL* freeResult)(MysqlResult*);
  unsigned int(CMDSQL_MYSQL_CALL* numFields)(MysqlResult*);
  MysqlField*(CMDSQL_MYSQL_CALL* fetchFieldDirect)(MysqlResult*, unsigned int);
  MysqlRow(CMDSQL_MYSQL_CALL* fetchRow)(MysqlResult*);
  unsigned long*(CMDSQL_MYSQL_CALL* fetchLengths)(MysqlResult*);
  void(CMDSQL_MYSQL_CALL* dataSeek)(MysqlResult*, unsigned long long);
  MysqlRows*(CMDSQL_MYSQL_CALL* rowTell)(MysqlResult*);
  MysqlRows*(CMDSQL_MYSQL_CALL* rowSeek)(MysqlResult*, MysqlRows*);
  unsigned long(CMDSQL_MYSQL_CALL* realEscapeString)(Mysql*, char*, const char*, unsigned long);
  unsigned int(CMDSQL_MYSQL_CALL* fieldCount)(Mysql*);
  char(CMDSQL_MYSQL_CALL* moreResults)(Mysql*);
  int(CMDSQL_MYSQL_CALL* nextResult)(Mysql*);
  unsigned int(CMDSQL_MYSQL_CALL* errorNumber)(Mysql*);
  const char*(CMDSQL_MYSQL_CALL* error)(Mysql*);
  const char*(CMDSQL_MYSQL_CALL* sqlState)(Mysql*);
  unsigned long long(CMDSQL_MYSQL_CALL* affectedRows)(Mysql*);
  unsigned int(CMDSQL_MYSQL_CALL* warningCount)(Mysql*);
};

// The bound API, or null when no MySQL DLL could be found or it lacks one of the functions
// (then every database operation fails).
const MysqlApi* mysqlApi();

// Why mysqlApi() is null, for the reasons of the operations that fail: the DLLs that could not
// be loaded, or the DLL and the first function it lacks.  The empty text once bound.
std::string mysqlApiProblem();

// A field's name: the first member of MYSQL_FIELD is `char* name` in every version of the API.
inline const char* fieldName(const MysqlField* field) {
  return *reinterpret_cast<char* const*>(field);
}

// The members of MYSQL_FIELD up to its type, laid out as in every version of the C API since
// MySQL 4.1 (MySQL's libmysql.dll and MariaDB's libmariadb.dll alike).
struct MysqlFieldHead {
  char* name;
  char* orgName;
  char* table;
  char* orgTable;
  char* db;
  char* catalog;
  char* def;
  unsigned long length;
  unsigned long maxLength;
  unsigned int nameLength;
  unsigned int orgNameLength;
  unsigned int tableLength;
  unsigned int orgTableLength;
  unsigned int dbLength;
  unsigned int catalogLength;
  unsigned int defLength;
  unsigned int flags;
  unsigned int decimals;
  unsigned int charsetNumber;
  int type;  // enum enum_field_types
};

// True for a field of binary large objects: one of the four BLOB types (TINY_BLOB 249 to BLOB
// 252), which TEXT columns share, in the binary character set (63), which they do not.
inline bool isBlobField(const MysqlField* field) {
  const auto* head = reinterpret_cast<const MysqlFieldHead*>(field);
  return head->type >= 249 && head->type <= 252 && head->charsetNumber == 63;
}

// Handles are 32-bit numbers that carry the host's pointers.
inline Mysql* asConnection(int32_t handle) {
  return reinterpret_cast<Mysql*>(static_cast<intptr_t>(handle));
}
inline MysqlResult* asRecordSet(int32_t handle) {
  return reinterpret_cast<MysqlResult*>(static_cast<intptr_t>(handle));
}
inline int32_t asHandle(const void* pointer) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(pointer));
}

}  // namespace cmdsql::db

#endif  // CMDSQL_DB_WIN32_MYSQL_API_H_
