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

void readSettings(std::span<const char* const> names,
                  std::span<std::optional<std::string>> values) {
  // The names' common beginning is compared once per entry, byte by byte (an entry of another
  // name usually differs in its first byte); only an entry that has it is compared further.
  std::size_t common = names.empty() ? 0 : std::strlen(names[0]);
  for (const char* name : names) {
    std::size_t same = 0;
    while (same < common && name[same] == names[0][same]) ++same;
    common = same;
  }
  uint64_t found = 0;  // bit i: names[i] was found (like getenv, the first entry of a name counts)
  const char* const prefix = names.empty() ? "" : names[0];
  const char first = prefix[0];
  char** const entries = environ;
  for (char** entry = entries; entry != nullptr && *entry != nullptr; ++entry) {
    const char* const text = *entry;
    if (text[0] != first || std::strncmp(text, prefix, common) != 0) continue;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const char* name = names[i] + common;
      const char* rest = text + common;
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
