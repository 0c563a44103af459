// The process's settings (environment variables), as UTF-8 on both platforms.
#ifndef CMDSQL_PLATFORM_ENVIRONMENT_H_
#define CMDSQL_PLATFORM_ENVIRONMENT_H_

#include <optional>
#include <span>
#include <string>

namespace cmdsql::platform {

// The value of the setting `name`; none when it is not set.
std::optional<std::string> readSetting(const char* name);

// The values of the settings `names` (at most 64), as readSetting gives them, into `values` (one
// for each name), found in one pass over the environment where the platform allows it.  Every
// name begins with the first `shared` bytes of names[0].  A value already held is overwritten in
// place, so that an unchanged setting costs no allocation.
void readSettings(std::span<const char* const> names, std::size_t shared,
                  std::span<std::optional<std::string>> values);

}  // namespace cmdsql::platform

#endif  // CMDSQL_PLATFORM_ENVIRONMENT_H_
