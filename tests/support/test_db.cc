/*
 * Connects to the MariaDB server named by the environment and runs SQL on it through the C client
 * API. Settings are read first, then a connection is opened that lasts as long as the object. Each
 * call reads its results to the client and frees them before returning, and server errors become
 * exceptions carrying the server's message.
 */
#include "support/test_db.h"

#include <mysql.h>

#include <cstdlib>
#include <stdexcept>

namespace cmdsql::test {
namespace {

// An empty variable counts as unset, so even the password must have some text.
std::string requireEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string(name) +
                             " is not set: run this test through ctest, which starts the server");
  }
  return value;
}

}  // namespace

ServerSettings ServerSettings::fromEnvironment() {
  ServerSettings s;
  s.socket = requireEnv("CMDSQL_TEST_SOCKET");
  s.port = static_cast<unsigned int>(std::stoul(requireEnv("CMDSQL_TEST_PORT")));
  s.database = requireEnv("CMDSQL_TEST_DATABASE");
  s.user = requireEnv("CMDSQL_TEST_USER");
  s.password = requireEnv("CMDSQL_TEST_PASSWORD");
  return s;
}

TestDatabase::TestDatabase() : TestDatabase(ServerSettings::fromEnvironment()) {}

TestDatabase::TestDatabase(const ServerSettings& s) {
  mysql_ = mysql_init(nullptr);
  // Has to come before the connect, which is when the client agrees the character set with the
  // server.
  mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "gbk");
#ifdef _WIN32
  // A Windows client (the test programs under Wine) reaches the server over TCP.
  const char* host = "127.0.0.1";
  const unsigned int port = s.port;
  const char* socket = nullptr;
#else
  const char* host = nullptr;
  const unsigned int port = 0;
  const char* socket = s.socket.c_str();
#endif
  if (mysql_real_connect(mysql_, host, s.user.c_str(), s.password.c_str(), s.database.c_str(), port,
                         socket, CLIENT_MULTI_STATEMENTS) == nullptr) {
    // The message is copied before mysql_close frees the handle that holds it. The close happens
    // here because the destructor does not run when this constructor throws.
    std::string error = mysql_error(mysql_);
    mysql_close(mysql_);
    mysql_ = nullptr;
    throw std::runtime_error("cannot connect to the private MariaDB: " + error);
  }
}

TestDatabase::~TestDatabase() {
  if (mysql_ != nullptr) mysql_close(mysql_);
}

void TestDatabase::exec(std::string_view sql) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
    throw std::runtime_error(std::string("statement failed: ") + mysql_error(mysql_));
  }
  // Drain every result of a multi-statement text so the connection is ready for the next one.
  do {
    // Null is normal for statements without rows, such as create or insert.
    MYSQL_RES* result = mysql_store_result(mysql_);
    if (result != nullptr) mysql_free_result(result);
  } while (mysql_next_result(mysql_) == 0);
  // The loop ends both when no results remain and when a later statement fails; the error number
  // tells them apart. In "drop ...; create ..." a failing create is caught here, a failing drop by
  // the first check.
  if (mysql_errno(mysql_) != 0) {
    throw std::runtime_error(std::string("statement failed: ") + mysql_error(mysql_));
  }
}

// Pass a single statement: one result is fetched, and further ones would stay pending and block
// the next query.
std::vector<std::vector<std::string>> TestDatabase::rows(std::string_view sql) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
    throw std::runtime_error(std::string("query failed: ") + mysql_error(mysql_));
  }
  std::vector<std::vector<std::string>> out;
  MYSQL_RES* result = mysql_store_result(mysql_);
  if (result == nullptr) return out;
  unsigned int columns = mysql_num_fields(result);
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    unsigned long* lengths = mysql_fetch_lengths(result);
    std::vector<std::string> cells;
    for (unsigned int i = 0; i < columns; ++i) {
      // The length keeps zero bytes inside a value, which a plain C string would cut off.
      cells.push_back(row[i] == nullptr ? std::string("NULL") : std::string(row[i], lengths[i]));
    }
    out.push_back(std::move(cells));
  }
  mysql_free_result(result);
  return out;
}

std::optional<std::string> TestDatabase::value(std::string_view sql) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
    throw std::runtime_error(std::string("query failed: ") + mysql_error(mysql_));
  }
  MYSQL_RES* result = mysql_store_result(mysql_);
  if (result == nullptr) return std::nullopt;
  std::optional<std::string> out;
  if (MYSQL_ROW row = mysql_fetch_row(result); row != nullptr && row[0] != nullptr) {
    out = std::string(row[0], mysql_fetch_lengths(result)[0]);
  }
  mysql_free_result(result);
  return out;
}

}  // namespace cmdsql::test
