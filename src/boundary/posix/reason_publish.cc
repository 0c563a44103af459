#include "boundary/reason.h"
#include "cmdsql/mysql_support.h"

namespace cmdsql::reason {

// A Linux host may read the reason from the MySQL support component as well.
void publish(std::string_view text) {
  cmdsql_mysql_set_reason(text.data(), text.size());
}

}  // namespace cmdsql::reason
