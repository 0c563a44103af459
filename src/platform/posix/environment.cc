#include "platform/environment.h"

#include <cstdlib>

namespace cmdsql::platform {

std::optional<std::string> readSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

}  // namespace cmdsql::platform
