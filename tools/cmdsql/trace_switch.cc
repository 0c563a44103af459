/*
 * Keeps one descriptor number fixed for the library while changing what it refers to, so tracing
 * can be switched without the library noticing.
 */
#include "trace_switch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cmdsql::tool {

bool TraceSwitch::open(const std::optional<std::string>& target, bool on, std::string& error) {
  if (!target || *target == "stderr") {
    target_ = dup(STDERR_FILENO);
  } else {
    target_ = ::open(target->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }
  nowhere_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (target_ < 0 || nowhere_ < 0) {
    error = "cannot open the trace file " + target.value_or("stderr") + ": " + std::strerror(errno);
    return false;
  }
  // A third descriptor, numbered 3 or higher to keep clear of the standard streams, so that
  // replacing it leaves target_ and nowhere_ intact.
  descriptor_ = fcntl(on ? target_ : nowhere_, F_DUPFD_CLOEXEC, 3);
  if (descriptor_ < 0) {
    error = std::string("cannot set up the trace: ") + std::strerror(errno);
    return false;
  }
  on_ = on;
  setenv("CMDSQL_TRACE", ("fd:" + std::to_string(descriptor_)).c_str(), 1);
  return true;
}

TraceSwitch::~TraceSwitch() {
  // descriptor_ belongs to the library once it has opened its trace; it closes it at unload.
  if (target_ >= 0) close(target_);
  if (nowhere_ >= 0) close(nowhere_);
}

void TraceSwitch::set(bool on) {
  if (descriptor_ < 0) return;
  // Replaces the descriptor in one step under the same number. The close-on-exec flag is given
  // again because duplication does not carry it over.
  if (dup3(on ? target_ : nowhere_, descriptor_, O_CLOEXEC) >= 0) on_ = on;
}

}  // namespace cmdsql::tool
