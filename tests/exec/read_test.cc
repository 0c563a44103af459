// The read command as a host calls it: libcmdsql.so through its export, on a connection that the
// MySQL support component opened.
#include <gtest/gtest.h>

#include "support/gbk.h"
#include "support/library.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

class ReadCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    school = new School("read");
    school->admin().exec(
        gbk("alter table 学生 add 出生日期 date, add 电话 varchar(20);"
            "update 学生 set 出生日期 = '2009-03-14', 电话 = '010-12345678' where 学号 = '2001'"));
  }
  static void TearDownTestSuite() { delete school; }
  void SetUp() override { lib.loadWindow(); }

  std::string read(std::string_view utf8Command, int32_t connection) {
    const std::string command = gbk(utf8Command);
    return utf8(lib.read(command.c_str(), connection));
  }
  std::string read(std::string_view utf8Command) { return read(utf8Command, school->connection()); }

  static School* school;
  Library lib;
};
School* ReadCommand::school = nullptr;

TEST_F(ReadCommand, EvaluatesAVariableInAnEmbeddedQuery) {
  ASSERT_EQ(lib.setVariables("2001"), 1);
  EXPECT_EQ(read("{&R&select 姓名 from 学生 where 学号='取变量值(1)'}"), "张三");
}

TEST_F(ReadCommand, EvaluatesCommandsThroughAllStages) {
  lib.setVariables("2001,25");
  struct Case {
    std::string command;
    std::string expected;
  };
  const Case cases[] = {
      {"hello", "hello"},                             // raw without "#": unchanged
      {"取变量值(1)", "取变量值(1)"},                 // not even variables replaced
      {"\"共\"#count(*) from 学生#\"人\"", "共2人"},  // raw with "#": all stages
      {"\"学号\"#取变量值(1)", "学号2001"},
      {"{&R&select 1};{&R&select 2}", "1"},
      {"{&R&select 学号 from 成绩 where 分数=100}#\"号\"", "2001号"},
      {"{&R&select 姓名 from 学生 where 学号={&R&select 学号 from 成绩 where 分数=100}}", "张三"},
      {"{&R&select 姓名 from 学生 where 運動='足球'}", "张三"},
      // A column whose name begins with a prefix does not hide the function after it.
      {"{&R&select 数学_分数 + 数学_绝对值(-5) from (select 1 as 数学_分数) t}", "6"},
      {"{&R&select 姓名 from 学生 where 学号='取变量值(3)'}", ""},
      {"{&R&select 照片 from 学生 where 学号='2001'}", ""},  // a BLOB is no read value
      // A piece that is one embedded query's value is that value, never evaluated again.
      {"{&R&select 出生日期 from 学生 where 学号='2001'}", "2009-03-14"},
      {"{&R&select 电话 from 学生 where 学号='2001'}", "010-12345678"},
      {"{&R&select 'a/b'}", "a/b"},
      {"{&R&select timestamp('2026-12-23 16:32:22')}", "2026-12-23 16:32:22"},
      {"\"姓名：\"#{&R&select 姓名 from 学生 where 学号='2001'}", "姓名：张三"},
      {"\"生日：\" # {&R&select 出生日期 from 学生 where 学号='2001'} #\"。\"",
       "生日：2009-03-14。"},
      {"{&R&select 'x#\"y\"'}#{&R&select '1+1'}",
       "x#\"y\"1+1"},  // "#" in a value separates nothing
      {"{&R&select ' 1-1 '}", " 1-1 "},
      {" {&R&select 'a b'} ", " a b "},  // a lone piece without operator is itself, spaces too
      // A value combined with other text in a piece is evaluated as before.
      {"1+{&R&select 2}", "3"},
      {"{&R&select 6}*7#\"!\"", "42!"},
      {"{&U&学生.姓名=1}", ""},
      {"{&I&学生.姓名=1}", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.command), c.expected) << c.command;
}

TEST_F(ReadCommand, ReadsTheCurrentRecordsFields) {
  const std::string query = gbk("select * from 学生 where 学号='2002'");
  int32_t record = cmdsql_mysql_query(school->connection(), query.c_str());
  ASSERT_EQ(lib.setRecord(record), 1);
  EXPECT_EQ(read("{&R&select 分数 from 成绩 where 学号='取字段值(学号)'}"), "90");
  cmdsql_mysql_free(record);
  EXPECT_EQ(read("{&R&select '取字段值(学号)'}"), "取字段值(学号)");  // freed: the read fails
}

TEST_F(ReadCommand, EvaluatesOnlyTheFirstReadStatement) {
  read("{&R&select @seen := 0}");
  EXPECT_EQ(read("{&R&select @seen := 1};{&R&select @seen := 2}"), "1");
  EXPECT_EQ(read("{&R&select @seen}"), "1");  // the second query was never sent
}

TEST_F(ReadCommand, GivesTheEmptyTextWithoutALiveConnection) {
  int32_t closed = school->connect();
  cmdsql_mysql_disconnect(closed);
  for (int32_t connection : {0, closed, 987654}) {
    EXPECT_EQ(read("{&R&select 1}", connection), "") << connection;
  }
  EXPECT_EQ(read("\"a\"#\"b\"", 0), "");
  EXPECT_EQ(read("\"a\"#\"b\"", closed), "ab");  // literals need no server
}

TEST_F(ReadCommand, KeepsEachResultUntilTheNextRead) {
  const std::string first = lib.read("{&R&select 'a'}", school->connection());
  lib.setVariables("x");
  EXPECT_EQ(first, "a");
  EXPECT_STREQ(lib.read("{&R&select 'b'}", school->connection()), "b");
}

}  // namespace
}  // namespace cmdsql::test
