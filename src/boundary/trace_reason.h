// Where the reason of a failed call goes, provided per platform: on Linux to the MySQL support
// component, which the host reads it from; the Windows DLL has no such component and drops it.
#ifndef CMDSQL_BOUNDARY_TRACE_REASON_H_
#define CMDSQL_BOUNDARY_TRACE_REASON_H_

#include <string_view>

namespace cmdsql::trace {

// Hands `reason` (GBK; empty: none) to the host.  It may hold NULs: the warnings of the call
// follow the reason's own text, each ended by a NUL (see warning() in trace.h).  Whoever keeps
// it keeps every byte and one NUL more at its end, so that a reader that walks the warnings
// finds the empty one that closes them.
void publishReason(std::string_view reason);

}  // namespace cmdsql::trace

#endif  // CMDSQL_BOUNDARY_TRACE_REASON_H_
