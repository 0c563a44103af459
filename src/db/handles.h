// The handles of the host's MySQL connection and record sets, as they cross the boundary.
//
// On Linux they are the numbers that the host's MySQL support component issues; on Windows they
// carry the host's own MYSQL and MYSQL_RES pointers (a 32-bit process).  0 means none.  The
// library never closes or frees a handle the host passed: it only uses it.
#ifndef CMDSQL_DB_HANDLES_H_
#define CMDSQL_DB_HANDLES_H_

#include <cstdint>

namespace cmdsql {

using ConnectionHandle = int32_t;
using RecordSetHandle = int32_t;

}  // namespace cmdsql

#endif  // CMDSQL_DB_HANDLES_H_
