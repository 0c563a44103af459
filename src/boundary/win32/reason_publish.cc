#include "boundary/reason.h"

namespace cmdsql::reason {

// A Windows host has no support component of the library's: it reads the reason through the
// export cmdsql_last_reason only.
void publish(std::string_view) {}

}  // namespace cmdsql::reason
