// What every benchmark runs against: the private MariaDB of this run, reached both by hand through
// Connector/C (the direct twins) and through libcmdsql.so loaded like a host loads it, with the
// tables, variables and current record that the commands use.
#ifndef CMDSQL_BENCH_BENCH_SERVER_H_
#define CMDSQL_BENCH_BENCH_SERVER_H_

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/library.h"

struct st_mysql;

namespace cmdsql::bench {

// Bytes of the photo in the table of students.
inline constexpr std::size_t kPhotoBytes = 1 << 20;
// Rows of the table that the update command changes, one statement per row.
inline constexpr int kUpdateRows = 100;

class BenchServer {
 public:
  // Connects (settings from the environment that scripts/with-test-env sets), creates the tables,
  // loads the library, its dictionary window, the variable values and the current record.
  // Throws with a message when any of it fails.
  static BenchServer& instance();

  // Raw Connector/C connections with character set gbk: over the Unix socket, and over TCP to
  // 127.0.0.1 for the loopback round trip.
  st_mysql* direct() { return direct_; }
  st_mysql* loopback() { return loopback_; }
  // The same server as a connection handle of the MySQL support component, for cmdsql.
  int32_t connection() const { return connection_; }
  test::Library& library() { return library_; }

  // Loads the library afresh (an empty insert buffer) with the window, variables and record.
  void reloadLibrary();

  // Runs one statement on the direct connection and drops its result; throws when it fails.
  void exec(std::string_view sql);

 private:
  BenchServer();
  void createTables();

  st_mysql* direct_ = nullptr;
  st_mysql* loopback_ = nullptr;
  int32_t connection_ = 0;
  int32_t record_ = 0;
  // The library of this build, or the one CMDSQL_LIBRARY names (to measure another build).
  test::Library library_{std::getenv("CMDSQL_LIBRARY") != nullptr ? std::getenv("CMDSQL_LIBRARY")
                                                                  : CMDSQL_LIBRARY_PATH};
};

// A direct statement with its result read and freed, as a host writing the SQL by hand does it:
// the first column of the first row as bytes (empty when there is none).  False when the
// statement failed.
bool directQuery(st_mysql* mysql, std::string_view sql, std::string& firstValue);
// A direct statement without a result set; false when it failed.
bool directExecute(st_mysql* mysql, std::string_view sql);
// The text escaped for a single-quoted literal on the connection.
std::string directEscape(st_mysql* mysql, std::string_view text);

}  // namespace cmdsql::bench

#endif  // CMDSQL_BENCH_BENCH_SERVER_H_
