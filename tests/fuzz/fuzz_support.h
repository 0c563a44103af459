// What the fuzz targets share: a connection to the private MariaDB that scripts/fuzz starts, and
// the command dictionary.  Without the server's settings in the environment the connection is 0,
// and the targets still run (every database operation then fails, which is a path too).
#ifndef CMDSQL_TESTS_FUZZ_FUZZ_SUPPORT_H_
#define CMDSQL_TESTS_FUZZ_FUZZ_SUPPORT_H_

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmdsql/mysql_support.h"

namespace cmdsql::fuzz {

// The dictionary of the seed corpus, unless the environment names another one.
inline void useSeedDictionary() {
  setenv("CMDSQL_DICTIONARY", CMDSQL_FUZZ_DICTIONARY, 0);
  setenv("CMDSQL_DICTIONARY_PASSWORD", "580917", 0);
}

// A connection of the support component, opened once, with a small table to read from.
inline int32_t connection() {
  static const int32_t handle = [] {
    const char* socket = std::getenv("CMDSQL_TEST_SOCKET");
    if (socket == nullptr) return 0;
    int32_t h = cmdsql_mysql_connect(nullptr, 0, std::getenv("CMDSQL_TEST_USER"),
                                     std::getenv("CMDSQL_TEST_PASSWORD"),
                                     std::getenv("CMDSQL_TEST_DATABASE"), socket);
    // A statement the fuzzer makes slow on purpose (a sleep, a lock wait) is cut short by the
    // server, so that only a hang of the library's own hits the fuzzer's timeout.
    for (const char* sql : {"set session max_statement_time=2",
                            "create table if not exists fuzz_t (id int primary key, a int, b "
                            "varchar(20), c longblob)",
                            "insert ignore into fuzz_t values (1, 1, 'x', 'bytes')"}) {
      cmdsql_mysql_execute_statement(h, sql, std::char_traits<char>::length(sql));
    }
    return h;
  }();
  return handle;
}

// A record set of the connection with the fields a, b and c, standing on its row; a new one per
// call (the caller frees it).
inline int32_t recordSet() {
  return cmdsql_mysql_query(connection(), "select 1 as a, 'x' as b, 'y' as c");
}

// The input up to its first newline, and the rest.
inline std::pair<std::string_view, std::string_view> firstLine(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t cut = all.find('\n');
  if (cut == std::string_view::npos) return {std::string_view(), all};
  return {all.substr(0, cut), all.substr(cut + 1)};
}

}  // namespace cmdsql::fuzz

#endif  // CMDSQL_TESTS_FUZZ_FUZZ_SUPPORT_H_
