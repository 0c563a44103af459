#include "platform/environment.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace cmdsql::platform {

std::optional<std::string> readSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

void readSettings(std::span<const char* const> names, std::size_t shared,
                  std::span<std::optional<std::string>> values) {
  uint64_t found = 0;  // bit i: names[i] was found (like getenv, the first entry of a name counts)
  const char* const prefix = names.empty() ? "" : names[0];
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* const text = *entry;
    // The shared beginning first: an entry of another name usually differs in its first byte.
    std::size_t same = 0;
    while (same < shared && text[same] == prefix[same]) ++same;
    if (same < shared) continue;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const char* name = names[i] + shared;
      const char* rest = text + shared;
      while (*name != '\0' && *rest == *name) ++name, ++rest;
      if (*name != '\0' || *rest != '=' || (found >> i & 1) != 0) continue;
      if (values[i]) {
        values[i]->assign(rest + 1);
      } else {
        values[i].emplace(rest + 1);
      }
      found |= uint64_t{1} << i;
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if ((found >> i & 1) == 0) values[i].reset();
  }
}

}  // namespace cmdsql::platform
