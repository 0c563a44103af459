// The reason of the last export call: why it gave its failure result, kept for the host whether
// or not the trace is on.
//
// beginCall() forgets the reason of the call before.  During the call the first reason given is
// kept: the root cause comes first (a refused statement, then the stage that gave up because of
// it).  endCall() says whether the call failed: the reason of a failed call is what last() gives
// until the next call, and it is published to the platform (on Linux to the MySQL support
// component, which hands it to a host through cmdsql_mysql_last_reason); after a call that did
// not fail it is the empty text.  Off the failure paths this costs a flag test per call.
//
// Warnings, what the call skipped or left as written without failing, travel with the reason:
// after the reason's terminating NUL, each warning ended by a NUL, the list closed by an empty
// one, so a host that reads the reason as a C string sees only the reason.
//
// The export envelope calls beginCall and endCall under the library's lock; the stages only give
// reasons.
#ifndef CMDSQL_BOUNDARY_REASON_H_
#define CMDSQL_BOUNDARY_REASON_H_

#include <string_view>

namespace cmdsql::reason {

// Keeps `why` (GBK) as the reason of the call in progress, unless one was given before or a
// Quiet is alive.  Never throws: a reason that cannot be stored for want of memory is kept as
// "out of memory".
void give(std::string_view why);

// Keeps `what` (GBK) as a warning of the call in progress, unless a Quiet is alive or the call
// has kMaxWarnings already; true when it was kept.  Never throws (a warning that cannot be stored
// for want of memory is dropped).
inline constexpr int kMaxWarnings = 16;
bool warn(std::string_view what);

// While one lives, reasons are not kept: for lookups whose failure the caller handles (a column
// type that cannot be looked up is the empty type), which is no reason for a failed call.
class Quiet {
 public:
  Quiet();
  ~Quiet();
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
};

void beginCall();
// Never throws.
void endCall(bool failed);

// The reason of the last call that ended, and its warnings after it as described above (GBK,
// never null; the reason is empty after a call that did not fail).  Valid until the next
// beginCall.
const char* last();

// Hands `text` (GBK, the reason and its warnings as above; empty: none) to the platform's reader
// of reasons.  Provided per platform.
void publish(std::string_view text);

}  // namespace cmdsql::reason

#endif  // CMDSQL_BOUNDARY_REASON_H_
