// Conversion of one GBK character for the trace, provided per platform.
#ifndef CMDSQL_BOUNDARY_TRACE_ENCODING_H_
#define CMDSQL_BOUNDARY_TRACE_ENCODING_H_

#include <string>
#include <string_view>

namespace cmdsql::trace {

// Appends the UTF-8 form of one two-byte GBK character to `out`.  False, with `out` unchanged,
// when the bytes are no character of the code page.
bool appendGbkCharacterAsUtf8(std::string_view character, std::string& out);

}  // namespace cmdsql::trace

#endif  // CMDSQL_BOUNDARY_TRACE_ENCODING_H_
