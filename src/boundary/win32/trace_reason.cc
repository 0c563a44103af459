#include "boundary/trace_reason.h"

namespace cmdsql::trace {

// A Windows host reaches the library only through its ten exports; the reason stays in the trace.
void publishReason(std::string_view) {}

}  // namespace cmdsql::trace
