// Where the trace's lines go: the target the setting CMDSQL_TRACE names.
//
//   "stderr"   the standard error stream;
//   "debug"    on Windows the debugger's output (OutputDebugStringW: a debugger or a debug-output
//              viewer shows each line); elsewhere the standard error stream;
//   "fd:N"     the open file descriptor N (3 or above) of the host, which may point it elsewhere
//              between calls; closed when the output is;
//   otherwise  the path of a file that lines are appended to.
// Each line is flushed as it is written.
#ifndef CMDSQL_PLATFORM_TRACE_OUTPUT_H_
#define CMDSQL_PLATFORM_TRACE_OUTPUT_H_

#include <cstdio>
#include <string_view>

namespace cmdsql::platform {

class TraceOutput {
 public:
  TraceOutput() = default;
  ~TraceOutput();  // closes a file or descriptor it opened
  TraceOutput(const TraceOutput&) = delete;
  TraceOutput& operator=(const TraceOutput&) = delete;

  // Opens the target that `setting` names; false, with nothing open, when it cannot be opened.
  bool open(std::string_view setting);
  // Writes `line` and a line end.  `codePage` is the code page of the line's bytes (UTF-8 or
  // GBK), which the debugger's output needs to show them.  Nothing when no target is open.
  void write(std::string_view line, unsigned codePage);
  void close();

 private:
  std::FILE* stream_ = nullptr;
  bool debugger_ = false;
};

// Provided per platform for TraceOutput: the stream of the host's descriptor N; whether there is
// a debugger's output; writing one line to it.
std::FILE* openDescriptor(int descriptor);
bool debuggerOutputAvailable();
void writeToDebugger(std::string_view line, unsigned codePage);

}  // namespace cmdsql::platform

#endif  // CMDSQL_PLATFORM_TRACE_OUTPUT_H_
