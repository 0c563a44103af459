// The process's settings (environment variables), as UTF-8 on both platforms.
#ifndef CMDSQL_PLATFORM_ENVIRONMENT_H_
#define CMDSQL_PLATFORM_ENVIRONMENT_H_

#include <optional>
#include <string>

namespace cmdsql::platform {

// The value of the setting `name`; none when it is not set.
std::optional<std::string> readSetting(const char* name);

}  // namespace cmdsql::platform

#endif  // CMDSQL_PLATFORM_ENVIRONMENT_H_
