// The trace's output on Windows: descriptors of the C runtime, and the debugger's output, which
// takes each line as UTF-16 (OutputDebugStringW), so Chinese texts show whatever the system's
// code page.
#include <stdio.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"

#include "platform/trace_output.h"

namespace cmdsql::platform {

std::FILE* openDescriptor(int descriptor) {
  return _fdopen(descriptor, "a");
}

bool debuggerOutputAvailable() {
  return true;
}

void writeToDebugger(std::string_view line, unsigned codePage) {
  std::string text(line);
  text += '\n';
  const std::optional<std::string> utf16 = convertCodePage(text, codePage, kCodePageUtf16);
  if (!utf16) {
    OutputDebugStringA(text.c_str());  // bytes that do not convert: as they are
    return;
  }
  std::wstring wide(utf16->size() / 2, L'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<wchar_t>(static_cast<unsigned char>((*utf16)[2 * i]) |
                                   static_cast<unsigned char>((*utf16)[2 * i + 1]) << 8);
  }
  OutputDebugStringW(wide.c_str());
}

}  // namespace cmdsql::platform
