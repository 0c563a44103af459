// The host's side of the robustness tests: connections opened the way a host opens them, through
// the MySQL support component, and a MariaDB server of the test's own, which the test may stop
// and start again while the library is using it.
#ifndef CMDSQL_TESTS_ROBUSTNESS_HOST_H_
#define CMDSQL_TESTS_ROBUSTNESS_HOST_H_

#include <cstdint>
#include <string>

#include "support/test_db.h"

namespace cmdsql::test {

// A connection of the support component (cmdsql_mysql_connect over the server's socket), closed
// by the destructor unless close() came first.  Throws when the server refuses it.
class HostConnection {
 public:
  explicit HostConnection(const ServerSettings& settings = ServerSettings::fromEnvironment());
  ~HostConnection();
  HostConnection(const HostConnection&) = delete;
  HostConnection& operator=(const HostConnection&) = delete;

  int32_t handle() const { return handle_; }
  void close();

 private:
  int32_t handle_ = 0;
};

// Creates a database of this process's own on the suite's server and points CMDSQL_TEST_DATABASE
// at it, so that programs that run at the same time (a test and its memcheck variant) never meet
// each other's tables.  The database is dropped when the process ends.  Idempotent.
void useOwnDatabase();

// A private server in a fresh folder of the build tree, started by the same script as the
// suite's own.  start() also points the CMDSQL_TEST_* variables of this process at it, so that
// TestDatabase and ServerSettings::fromEnvironment() reach it; a restart gets a new port and
// password.
class OwnServer {
 public:
  OwnServer();
  ~OwnServer();  // stops the server and removes the folder
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  void start();
  void stop();

 private:
  void run(const std::string& action);
  std::string dir_;
};

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_ROBUSTNESS_HOST_H_
