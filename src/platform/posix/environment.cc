#include "platform/environment.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace cmdsql::platform {

std::optional<std::string> readSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

std::vector<std::optional<std::string>> readSettings(std::initializer_list<const char*> names) {
  std::vector<std::optional<std::string>> values(names.size());
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::size_t i = 0;
    for (const char* name : names) {
      const std::size_t length = std::strlen(name);
      if (!values[i] && std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
        values[i] = std::string(*entry + length + 1);
      }
      ++i;
    }
  }
  return values;
}

}  // namespace cmdsql::platform
