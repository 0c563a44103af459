// The process's settings (environment variables), as UTF-8 on both platforms.
#ifndef CMDSQL_PLATFORM_ENVIRONMENT_H_
#define CMDSQL_PLATFORM_ENVIRONMENT_H_

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace cmdsql::platform {

// The value of the setting `name`; none when it is not set.
std::optional<std::string> readSetting(const char* name);

// The values of the settings `names`, in their order, read in one pass over the environment;
// none where a setting is not set.
std::vector<std::optional<std::string>> readSettings(std::initializer_list<const char*> names);

}  // namespace cmdsql::platform

#endif  // CMDSQL_PLATFORM_ENVIRONMENT_H_
