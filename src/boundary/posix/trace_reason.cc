/*
 * Passes a reason, as pointer and length, to the MySQL support component.
 */
#include "boundary/trace_reason.h"

#include "cmdsql/mysql_support.h"

namespace cmdsql::trace {

void publishReason(std::string_view reason) {
  cmdsql_mysql_set_reason(reason.data(), reason.size());
}

}  // namespace cmdsql::trace
