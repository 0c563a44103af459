// The school tables in a database of one test program's own, and connections to it issued by the
// MySQL support component, as a host would open them.
//
// 学生: 学号 varchar(10), 姓名 varchar(20), 年龄 int, 照片 longblob, 小图 tinyblob (the first 200
// bytes of the
//       photo), 中图 mediumblob, 大图 blob, 運動 varchar(20) (a column whose name holds a second
//       byte 0x5C).
// 成绩: 学号 varchar(10), 分数 int.
#ifndef CMDSQL_TESTS_SUPPORT_SCHOOL_H_
#define CMDSQL_TESTS_SUPPORT_SCHOOL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "cmdsql/mysql_support.h"
#include "support/gbk.h"
#include "support/test_db.h"

namespace cmdsql::test {

// The photo of student 2001: bytes that include zeros and every value a byte can take.
inline std::string photoBytes() {
  std::string bytes("PNG\r\n\x1a\n\0\0\0\rIHDR", 15);
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

inline std::string hexLiteral(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex = "X'";
  for (unsigned char b : bytes) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex + "'";
}

class School {
 public:
  // Creates (afresh) the database "<test database>_<name>" with the two tables filled.
  explicit School(std::string_view name)
      : database_(ServerSettings::fromEnvironment().database + "_" + std::string(name)) {
    admin_.exec("drop database if exists `" + database_ + "`; create database `" + database_ +
                "` character set gbk; use `" + database_ + "`");
    admin_.exec(
        gbk("create table 学生 (学号 varchar(10), 姓名 varchar(20), 年龄 int, "
            "照片 longblob, 小图 tinyblob, 中图 mediumblob, 大图 blob, 運動 varchar(20));"
            "create table 成绩 (学号 varchar(10), 分数 int);"
            "insert into 成绩 values ('2001', 100), ('2002', 90)"));
    std::string photo = hexLiteral(photoBytes());
    admin_.exec(gbk("insert into 学生 values ('2001', '张三', 20, ") + photo + ", " +
                hexLiteral(photoBytes().substr(0, 200)) + ", " + photo + ", " + photo +
                gbk(", '足球')"));
    admin_.exec(gbk("insert into 学生 (学号, 姓名, 年龄) values ('2002', '李四', 21)"));
    connection_ = connect();
  }
  ~School() { cmdsql_mysql_disconnect(connection_); }
  School(const School&) = delete;
  School& operator=(const School&) = delete;

  // A new connection to this database through the support component (0 on failure).
  int32_t connect() const {
    ServerSettings s = ServerSettings::fromEnvironment();
    return cmdsql_mysql_connect(nullptr, 0, s.user.c_str(), s.password.c_str(), database_.c_str(),
                                s.socket.c_str());
  }

  // The connection opened when the tables were made.
  int32_t connection() const { return connection_; }
  // A direct client of the same database, for setting up and checking.
  TestDatabase& admin() { return admin_; }

 private:
  TestDatabase admin_;
  std::string database_;
  int32_t connection_ = 0;
};

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_SUPPORT_SCHOOL_H_
