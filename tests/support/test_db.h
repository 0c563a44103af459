// A client of the private MariaDB that the test run starts, for setting up tables and reading
// back what the server holds.  It talks to the server directly through Connector/C, never
// through cmdsql, so what it reads is what the server really stored.
#ifndef CMDSQL_TESTS_SUPPORT_TEST_DB_H_
#define CMDSQL_TESTS_SUPPORT_TEST_DB_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql;

namespace cmdsql::test {

// The server's settings, from the environment the fixture sets.
struct ServerSettings {
  std::string socket;
  unsigned int port = 0;
  std::string database;
  std::string user;
  std::string password;
  // Throws when the tests run without the private server's environment.
  static ServerSettings fromEnvironment();
};

class TestDatabase {
 public:
  // Connects over the Unix socket with character set gbk; throws on failure.
  TestDatabase();
  // The same to another server (a node of the cluster, say).
  explicit TestDatabase(const ServerSettings& settings);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // Runs statements (GBK texts); throws with the server's message when one fails.
  void exec(std::string_view sql);
  // The first column of the first row, or none when there is no row or the value is NULL.
  std::optional<std::string> value(std::string_view sql);
  // Every row, each as its columns' texts (NULL as "NULL").
  std::vector<std::vector<std::string>> rows(std::string_view sql);

  st_mysql* handle() { return mysql_; }

 private:
  st_mysql* mysql_ = nullptr;
};

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_SUPPORT_TEST_DB_H_
