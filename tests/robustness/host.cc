/*
 * Opens connections through the support component and prepares the databases or private server the
 * tests run against. The process environment is the shared state: useOwnDatabase() and
 * OwnServer::start() both write variables there, and ServerSettings::fromEnvironment() reads them
 * back. Connections made earlier keep their old target, so call these first.
 */
#include "robustness/host.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "cmdsql/mysql_support.h"

namespace cmdsql::test {

HostConnection::HostConnection(const ServerSettings& s) {
  handle_ = cmdsql_mysql_connect(nullptr, 0, s.user.c_str(), s.password.c_str(), s.database.c_str(),
                                 s.socket.c_str());
  if (handle_ == 0) {
    throw std::runtime_error(std::string("cannot connect: ") + cmdsql_mysql_last_error(0));
  }
}

HostConnection::~HostConnection() {
  close();
}

void HostConnection::close() {
  if (handle_ != 0) cmdsql_mysql_disconnect(handle_);
  // Zeroing the handle makes a second close(), or the destructor after close(), do nothing.
  handle_ = 0;
}

void useOwnDatabase() {
  // The static initializer runs once per process; a rerun would derive its name from the changed
  // variable, turning t_42 into t_42_42.
  static const bool done = [] {
    const std::string name =
        ServerSettings::fromEnvironment().database + "_" + std::to_string(getpid());
    TestDatabase().exec("drop database if exists `" + name + "`; create database `" + name +
                        "` character set gbk");
    setenv("CMDSQL_TEST_DATABASE", name.c_str(), 1);
    // An atexit handler cannot capture, so the name is read back from the environment.
    std::atexit([] {
      try {
        TestDatabase().exec(std::string("drop database if exists `") +
                            std::getenv("CMDSQL_TEST_DATABASE") + "`");
      } catch (...) {
      }
    });
    return true;
  }();
  (void)done;
}

// In the build tree rather than the shared temporary folder, where whatever cleans that folder
// could remove the data or socket of a server still in use.
OwnServer::OwnServer() {
  std::filesystem::create_directories(CMDSQL_BUILD_DIR "/test-own-db");
  std::string pattern = CMDSQL_BUILD_DIR "/test-own-db/XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has replaced the X's in place, so pattern now holds the real path.
  dir_ = pattern;
}

OwnServer::~OwnServer() {
  try {
    run("stop");
  } catch (...) {
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void OwnServer::start() {
  run("start");
  std::ifstream env(dir_ + "/env");
  std::string line;
  while (std::getline(env, line)) {
    const std::size_t eq = line.find('=');
    // Splits at the first '=' only: A=b=c sets A to b=c.
    if (eq != std::string::npos) setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
  }
}

void OwnServer::stop() {
  run("stop");
}

void OwnServer::run(const std::string& action) {
  const std::string command = std::string(CMDSQL_SCRIPTS_DIR "/test-mariadb ") + action + " '" +
                              dir_ + "' >'" + dir_ + "/" + action + ".log' 2>&1";
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("scripts/test-mariadb " + action + " failed; see " + dir_);
  }
}

}  // namespace cmdsql::test
