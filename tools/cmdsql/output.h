// Standard output, and the file --tee names: everything cmdsql answers goes through here.
#ifndef CMDSQL_TOOLS_CMDSQL_OUTPUT_H_
#define CMDSQL_TOOLS_CMDSQL_OUTPUT_H_

#include <string>
#include <string_view>

namespace cmdsql::tool {

// Appends standard output to `path` from now on; false with the reason in `error`.
bool openTee(const std::string& path, std::string& error);

// Writes `text` to standard output (and the tee file), flushed.  False when standard output
// could not take it.
bool writeOutput(std::string_view text);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_OUTPUT_H_
