// The private MariaDB that the test run starts: reachable, in gbk, and only on loopback.
#include <gtest/gtest.h>

#include "support/gbk.h"
#include "support/test_db.h"

namespace cmdsql::test {
namespace {

TEST(PrivateServer, AnswersInGbk) {
  TestDatabase db;
  EXPECT_EQ(db.value("select 1"), "1");
  EXPECT_EQ(db.value("select @@character_set_database"), "gbk");
  EXPECT_EQ(db.value("select @@bind_address"), "127.0.0.1");
  db.exec(gbk("create temporary table 学生 (姓名 varchar(20)); insert into 学生 values ('张三')"));
  EXPECT_EQ(db.value(gbk("select 姓名 from 学生")), gbk("张三"));
}

}  // namespace
}  // namespace cmdsql::test
