#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/library_location.h"

namespace cmdsql {
namespace {

// The file mapped at `address`, from the process's own map list: absolute even when the file
// was loaded by a relative name and the current directory has changed since.
std::string mappedFile(uintptr_t address) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return {};
  std::string found;
  char line[4096];
  while (found.empty() && std::fgets(line, sizeof line, maps) != nullptr) {
    uintptr_t start = 0, end = 0;
    int pathStart = 0;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &start, &end,
                    &pathStart) < 2 ||
        address < start || address >= end || line[pathStart] != '/') {
      continue;
    }
    found = line + pathStart;
    while (!found.empty() && (found.back() == '\n' || found.back() == ' ')) found.pop_back();
  }
  std::fclose(maps);
  return found;
}

}  // namespace

std::string libraryDirectory() {
  const auto address = reinterpret_cast<uintptr_t>(&libraryDirectory);
  std::string path;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fname != nullptr &&
      info.dli_fname[0] == '/') {
    path = info.dli_fname;
  } else {
    path = mappedFile(address);
  }
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace cmdsql
