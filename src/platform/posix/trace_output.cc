// The trace's output on Linux: descriptors through fdopen; there is no debugger's output, so
// "debug" writes to the standard error stream.
#include <stdio.h>

#include <cstdio>
#include <string_view>

#include "platform/trace_output.h"

namespace cmdsql::platform {

std::FILE* openDescriptor(int descriptor) {
  return fdopen(descriptor, "a");
}

bool debuggerOutputAvailable() {
  return false;
}

void writeToDebugger(std::string_view, unsigned) {}

}  // namespace cmdsql::platform
