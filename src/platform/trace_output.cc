/*
 * Sends trace lines to the debugger, to standard error, or to a stream opened for appending by
 * descriptor or path. open first closes the earlier target, then sets at most one of debugger_ and
 * stream_; write goes by these two and drops the line when neither is set.
 */
#include "platform/trace_output.h"

#include <string>

#include "text/text.h"

namespace cmdsql::platform {
namespace {

bool is(std::string_view setting, std::string_view expected) {
  return compareTextNoCase(setting, expected) == 0;
}

}  // namespace

TraceOutput::~TraceOutput() {
  close();
}

bool TraceOutput::open(std::string_view setting) {
  close();
  if (is(setting, "debug") && debuggerOutputAvailable()) {
    debugger_ = true;
    return true;
  }
  if (is(setting, "stderr") || is(setting, "debug")) {
    stream_ = stderr;
    return true;
  }
  if (is(leftText(setting, 3), "fd:")) {
    const double number = textToNumber(midText(setting, 4, textLength(setting)));
    // The range is tested before the cast, which is undefined for values an int cannot hold; 3.5
    // fails as it differs from 3.
    const bool valid = number >= 3 && number <= 65535 && number == static_cast<int>(number);
    stream_ = valid ? openDescriptor(static_cast<int>(number)) : nullptr;
  } else {
    stream_ = std::fopen(std::string(setting).c_str(), "a");
  }
  return stream_ != nullptr;
}

void TraceOutput::write(std::string_view line, unsigned codePage) {
  if (debugger_) {
    writeToDebugger(line, codePage);
    return;
  }
  if (stream_ == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

void TraceOutput::close() {
  // stderr belongs to the whole process, so it stays open.
  if (stream_ != nullptr && stream_ != stderr) std::fclose(stream_);
  stream_ = nullptr;
  debugger_ = false;
}

}  // namespace cmdsql::platform
