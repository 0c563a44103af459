// Runs embedded queries "{&R&select ...}" and puts their values in place; keeps BLOB values in
// lastBlob.
#ifndef CMDSQL_REWRITE_EMBEDDED_QUERY_H_
#define CMDSQL_REWRITE_EMBEDDED_QUERY_H_

#include <string>
#include <string_view>

namespace cmdsql {

std::string evaluateEmbeddedQueries(std::string_view statement);

}  // namespace cmdsql

#endif  // CMDSQL_REWRITE_EMBEDDED_QUERY_H_
