// Where the reason of a failed call goes, provided per platform: on Linux to the MySQL support
// component, which the host reads it from; the Windows DLL has no such component and drops it.
#ifndef CMDSQL_BOUNDARY_TRACE_REASON_H_
#define CMDSQL_BOUNDARY_TRACE_REASON_H_

#include <string_view>

namespace cmdsql::trace {

// Hands `reason` (GBK; empty: none) to the host.
void publishReason(std::string_view reason);

}  // namespace cmdsql::trace

#endif  // CMDSQL_BOUNDARY_TRACE_REASON_H_
