// The REPL's "trace on" and "trace off": the library writes its trace to a file descriptor that
// cmdsql points at the trace's target or at /dev/null.
//
// The library reads its trace setting once, on its first call, so cmdsql sets CMDSQL_TRACE to
// "fd:N" before loading it and switches by replacing what descriptor N refers to.
#ifndef CMDSQL_TOOLS_CMDSQL_TRACE_SWITCH_H_
#define CMDSQL_TOOLS_CMDSQL_TRACE_SWITCH_H_

#include <optional>
#include <string>

namespace cmdsql::tool {

class TraceSwitch {
 public:
  // `target`: "stderr" or a file appended to; none: standard error once switched on.  `on`: the
  // state to begin in.  False with the reason in `error` when the file cannot be opened.
  bool open(const std::optional<std::string>& target, bool on, std::string& error);
  ~TraceSwitch();

  void set(bool on);
  bool on() const { return on_; }

 private:
  int descriptor_ = -1;  // the one the library writes to
  int target_ = -1;
  int nowhere_ = -1;
  bool on_ = false;
};

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_TRACE_SWITCH_H_
