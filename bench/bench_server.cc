/*
 * Prepares what the benchmarks share, on the first call of instance(), and gives the twins their
 * raw statement helpers. The constructor opens two raw connections and one support component
 * handle, builds the tables, reads the current record and loads the library with it. That order is
 * needed: the record query selects from a table that createTables() makes, and reloadLibrary()
 * hands over the record's handle. exec() runs on the socket connection through directQuery(),
 * which leaves no result pending.
 */
#include "bench_server.h"

#include <mysql.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "cmdsql/mysql_support.h"
#include "commands.h"
#include "support/gbk.h"
#include "support/test_db.h"

namespace cmdsql::bench {
namespace {

st_mysql* connect(const test::ServerSettings& s, bool overTcp) {
  MYSQL* mysql = mysql_init(nullptr);
  // Options count only between mysql_init and mysql_real_connect. The statements are GBK bytes,
  // and escaping follows the connection's character set, so it must be gbk here.
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "gbk");
  if (overTcp) {
    unsigned int protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
  }
  if (mysql_real_connect(mysql, overTcp ? "127.0.0.1" : nullptr, s.user.c_str(), s.password.c_str(),
                         s.database.c_str(), overTcp ? s.port : 0,
                         overTcp ? nullptr : s.socket.c_str(), 0) == nullptr) {
    // The message lives in the handle, so it is copied before mysql_close frees it.
    std::string error = mysql_error(mysql);
    mysql_close(mysql);
    throw std::runtime_error("cannot connect to the private MariaDB: " + error);
  }
  return mysql;
}

std::string hexOfRandomBytes(std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  // The fixed seed gives the same photo bytes in every run.
  std::mt19937 random(20010917);
  std::string hex;
  hex.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned byte = random() & 0xff;
    hex += digits[byte >> 4];
    hex += digits[byte & 0xf];
  }
  return hex;
}

}  // namespace

BenchServer& BenchServer::instance() {
  static BenchServer server;
  return server;
}

BenchServer::BenchServer() {
  // The sample dictionary of this build, unless the environment names another one.
  setenv("CMDSQL_DICTIONARY", CMDSQL_SAMPLE_DICTIONARY, 0);
  test::ServerSettings s = test::ServerSettings::fromEnvironment();
  direct_ = connect(s, false);
  loopback_ = connect(s, true);
  connection_ = cmdsql_mysql_connect(nullptr, 0, s.user.c_str(), s.password.c_str(),
                                     s.database.c_str(), s.socket.c_str());
  if (connection_ == 0) {
    throw std::runtime_error(std::string("support component cannot connect: ") +
                             cmdsql_mysql_last_error(0));
  }
  createTables();
  record_ = cmdsql_mysql_query(connection_, recordQuery().c_str());
  if (record_ == 0) throw std::runtime_error("cannot read the current record");
  // This comes last because library_ was constructed before this body ran, when neither the
  // dictionary setting nor the record existed.
  reloadLibrary();
}

void BenchServer::reloadLibrary() {
  library_.reload();
  library_.loadWindow();
  library_.setVariables(variableValues().c_str());
  library_.setRecord(record_);
}

void BenchServer::exec(std::string_view sql) {
  std::string ignored;
  if (!directQuery(direct_, sql, ignored)) {
    throw std::runtime_error(std::string("statement failed: ") + mysql_error(direct_));
  }
}

void BenchServer::createTables() {
  exec(test::gbk("DROP TABLE IF EXISTS 学生, 宽表, 更新表"));
  exec(
      test::gbk("CREATE TABLE 学生 (学号 varchar(10) PRIMARY KEY, 姓名 varchar(20), "
                "班级 varchar(20), 照片 longblob) ENGINE=InnoDB"));
  exec(test::gbk("INSERT INTO 学生 VALUES ('2001', '张三', '三班', x'") +
       hexOfRandomBytes(kPhotoBytes) + "')");
  // The write and update targets do not sync to disk on every statement, so that what is timed
  // is the command and its round trips, not the disk.
  std::string wide = test::gbk("CREATE TABLE 宽表 (id int AUTO_INCREMENT PRIMARY KEY");
  for (int i = 1; i <= 5; ++i) wide += ", n" + std::to_string(i) + " int";
  for (int i = 1; i <= 5; ++i) wide += ", s" + std::to_string(i) + " varchar(40)";
  exec(wide + ") ENGINE=MyISAM");
  exec(test::gbk("CREATE TABLE 更新表 (id int PRIMARY KEY, v varchar(20)) ENGINE=MyISAM"));
  std::string rows = test::gbk("INSERT INTO 更新表 VALUES ");
  // One INSERT of "(1,''),(2,'')" and so on, so that each id from 1 to kUpdateRows matches exactly
  // one row.
  for (int i = 1; i <= kUpdateRows; ++i) {
    rows += (i > 1 ? ",(" : "(") + std::to_string(i) + ",'')";
  }
  exec(rows);
}

bool directQuery(st_mysql* mysql, std::string_view sql, std::string& firstValue) {
  firstValue.clear();
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) return false;
  MYSQL_RES* result = mysql_store_result(mysql);
  // A null result means success only for a statement that has no columns; with columns, reading
  // the result failed.
  if (result == nullptr) return mysql_field_count(mysql) == 0;
  MYSQL_ROW row = mysql_fetch_row(result);
  if (row != nullptr && mysql_num_fields(result) > 0 && row[0] != nullptr) {
    // The length comes from the server because a photo may hold zero bytes. A NULL value leaves
    // firstValue empty.
    firstValue.assign(row[0], mysql_fetch_lengths(result)[0]);
  }
  mysql_free_result(result);
  return true;
}

bool directExecute(st_mysql* mysql, std::string_view sql) {
  // A result set would stay unread here and block the connection's next statement.
  return mysql_real_query(mysql, sql.data(), sql.size()) == 0;
}

std::string directEscape(st_mysql* mysql, std::string_view text) {
  // Worst case is two bytes for each one, plus the terminator. "a'b" gets 7 bytes and is cut to
  // the 4 written.
  std::string out(2 * text.size() + 1, '\0');
  out.resize(mysql_real_escape_string(mysql, out.data(), text.data(), text.size()));
  return out;
}

}  // namespace cmdsql::bench
