// Where the library file itself lives.
#ifndef CMDSQL_PLATFORM_LIBRARY_LOCATION_H_
#define CMDSQL_PLATFORM_LIBRARY_LOCATION_H_

#include <string>

namespace cmdsql {

// The directory of the file this code was loaded from (the library, or the program it is
// linked into), without a trailing separator; the empty text when it cannot be told.
std::string libraryDirectory();

}  // namespace cmdsql

#endif  // CMDSQL_PLATFORM_LIBRARY_LOCATION_H_
