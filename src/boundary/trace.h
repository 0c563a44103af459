// The trace: one line for each command an export receives, for each stage's result, for each
// SQL statement sent to the server and for each export's result.
//
// It is switched on by the setting CMDSQL_TRACE, read once, on the first call of enabled():
//   unset, empty, "0" or "off"  no trace (the default);
//   "stderr"                    lines go to the standard error stream;
//   "debug"                     on Windows to the debugger's output (OutputDebugStringW), seen in
//                               a debugger or a debug-output viewer; elsewhere to stderr;
//   "fd:N"                      the open file descriptor N (3 or above) of the host, which
//                               may point it elsewhere between calls; closed at unload;
//   anything else               the path of a file that lines are appended to.  When the file
//                               cannot be opened, one warning goes to stderr and the trace stays
//                               off.
// (platform/trace_output.h writes the lines.)
// Off, each trace call costs one test of a flag that is already known; callers that would have
// to compute a value only for the trace test enabled() first.
//
// The library's texts are GBK.  The trace writes UTF-8 (each GBK character converted, a byte
// that is no GBK character written as \xNN) unless CMDSQL_TRACE_ENCODING is "gbk", which writes
// the texts' bytes unchanged for a GBK terminal.  Every text is written between double quotes
// with the double quote, the backslash and control bytes escaped (\", \\, \n, \r, \t, \xNN),
// so one event is always one line.
//
// Line shapes (every line begins with "[cmdsql] "):
//   [cmdsql] command DLL_执行读命令处理 connection=1 command="{&R&select 1}"
//   [cmdsql] stage substitute -> "{&R&select 1}"
//   [cmdsql] stage translate -> "" (the command dictionary cannot be opened)
//   [cmdsql] sql "select 1" 0.213 ms -> rows 1
//   [cmdsql] sql "update t set a=1 where b=2" 0.391 ms -> affected 1
//   [cmdsql] sql "select x" 0.102 ms -> error 1054: Unknown column 'x' in 'field list'
//   [cmdsql] result DLL_执行读命令处理 -> "1"
//
// Secrets: the library never holds the host's login.  A text that mentions a password (the word
// PASSWORD or IDENTIFIED in any letter case, as in "IDENTIFIED BY '...'", "PASSWORD('...')",
// "where password='...'") is written with every quoted literal in it replaced by '***' (or
// "***" for a double-quoted one).
#ifndef CMDSQL_BOUNDARY_TRACE_H_
#define CMDSQL_BOUNDARY_TRACE_H_

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "boundary/reason.h"

namespace cmdsql::trace {

namespace detail {
bool openFromSetting();
}  // namespace detail

// True when the trace is on.  The setting is read on the first call only.
inline bool enabled() {
  static const bool on = detail::openFromSetting();
  return on;
}

// One named value of a traced call or result, written as name=value.
struct Field {
  enum class Kind { Text, Number, Boolean, Null };

  static Field text(std::string_view name, std::string_view value) {
    return {name, Kind::Text, value, 0};
  }
  static Field number(std::string_view name, int64_t value) {
    return {name, Kind::Number, {}, value};
  }
  static Field boolean(std::string_view name, bool value) {
    return {name, Kind::Boolean, {}, value ? 1 : 0};
  }
  static Field null(std::string_view name) { return {name, Kind::Null, {}, 0}; }

  std::string_view name;  // may be empty: the value is then written alone
  Kind kind;
  std::string_view textValue;
  int64_t numberValue;
};

// An export was called: its GBK name and its arguments (texts as received, handles as numbers).
void command(std::string_view exportName, std::span<const Field> arguments);

// A stage of the rewriting pipeline produced `result`; `why` says why a stage gave up, when it
// did (written after the result in parentheses).
void stage(std::string_view stageName, std::string_view result, std::string_view why = {});

// Traces a stage's result and hands it on: `return trace::stageResult("expression", value);`.
inline std::string stageResult(std::string_view stageName, std::string result,
                               std::string_view why = {}) {
  stage(stageName, result, why);
  return result;
}

// What the server made of a statement.
struct SqlOutcome {
  enum class Kind { Rows, Affected, Error };

  // rows(-1): a result set whose rows were never counted (it was not read).
  static SqlOutcome rows(int64_t count) { return {Kind::Rows, count, 0, {}}; }
  static SqlOutcome affected(int64_t count) { return {Kind::Affected, count, 0, {}}; }
  static SqlOutcome error(unsigned number, std::string_view message) {
    return {Kind::Error, 0, number, message};
  }

  Kind kind;
  int64_t count;
  unsigned errorNumber;           // 0: not known, and not written
  std::string_view errorMessage;  // the server's message, written as it stands
};

// An SQL statement was sent and took `elapsed`.
void sql(std::string_view statement, std::chrono::nanoseconds elapsed, const SqlOutcome& outcome);

// An export returns `result` (a Field without a name, e.g. Field::text("", value)).
void result(std::string_view exportName, const Field& result);

// Measures the time a statement takes, and nothing when the trace is off.
class Stopwatch {
 public:
  Stopwatch() : start_(enabled() ? std::chrono::steady_clock::now() : Clock::time_point()) {}
  std::chrono::nanoseconds elapsed() const {
    return enabled() ? std::chrono::steady_clock::now() - start_ : std::chrono::nanoseconds(0);
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_;
};

// A reason to give up on the call, kept for the host (reason.h); the stages give theirs here.
inline void reason(std::string_view why) {
  cmdsql::reason::give(why);
}
using QuietReasons = cmdsql::reason::Quiet;

// What the call skipped or left as written without failing (a statement of the wrong shape, a
// Read statement whose marker is misspelled, statements of another kind, a reference left as
// written), kept for the host as a warning with the reason (reason.h); the trace shows each as
// it is given.
inline constexpr int kMaxWarnings = cmdsql::reason::kMaxWarnings;
void warning(std::string_view what);

// The text as the trace writes it: between double quotes, password literals hidden, with the
// escapes and the encoding described above.  Exposed for the trace's own tests.
std::string quoted(std::string_view text);

}  // namespace cmdsql::trace

#endif  // CMDSQL_BOUNDARY_TRACE_H_
