// Declared column types asked of a real server.
#include "rewrite/column_type.h"

#include <gtest/gtest.h>

#include "boundary/library_state.h"
#include "support/gbk.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

struct Case {
  std::string table;  // UTF-8
  std::string field;  // UTF-8
  std::string type;
};

class ColumnType : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    school = new School("column_type");
    school->admin().exec(
        gbk("create table 类型 (金额 decimal(10,2), 数量 int(11) unsigned, 状态 enum('a','b'), "
            "`it's` date, ab time, aXb int, a_b date, `a\\b` year, 正確 date)"));
  }
  static void TearDownTestSuite() { delete school; }
  void SetUp() override {
    resetLibraryState();
    libraryState().connection = school->connection();
  }
  static School* school;
};
School* ColumnType::school = nullptr;

TEST_P(ColumnType, GivesTheTypeNameWithoutItsLength) {
  const Case& c = GetParam();
  EXPECT_EQ(lookupColumnType(gbk(c.table), gbk(c.field)), c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ColumnType,
    ::testing::Values(Case{"学生", "学号", "varchar"}, Case{"学生", "年龄", "int"},
                      Case{"学生", "照片", "longblob"}, Case{"学生", "小图", "tinyblob"},
                      Case{"学生", "中图", "mediumblob"}, Case{"学生", "大图", "blob"},
                      Case{"类型", "金额", "decimal"}, Case{"类型", "数量", "int"},
                      Case{"类型", "状态", "enum"}, Case{"`学生`", "姓名", "varchar"},
                      Case{"学生", "運動", "varchar"}));  // 運 ends in the byte 0x5C

INSTANTIATE_TEST_SUITE_P(Failures, ColumnType,
                         ::testing::Values(Case{"", "学号", ""}, Case{"学生", "无此列", ""},
                                           Case{"无此表", "学号", ""}));

// "%" and "_" in a name are characters of the name, not patterns: a name matches its own column
// only.  "確" ends in the byte of "_", which must not be escaped.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ColumnType,
    ::testing::Values(Case{"学生", "学%", ""}, Case{"类型", "a_", ""}, Case{"学生", "%图", ""},
                      Case{"类型", "a_b", "date"}, Case{"类型", "aXb", "int"},
                      Case{"类型", "a\\b", "year"}, Case{"类型", "正確", "date"},
                      // A quote is part of the name, not the end of the literal.
                      Case{"类型", "it's", "date"}, Case{"类型", "it'%", ""},
                      Case{"学生", "x' or 1=1 -- ", ""}, Case{"学生", "\\", ""}));

// A lookup the server refused is no answer about the column, unlike a column that is missing.
TEST_F(ColumnType, FailedLookupIsNotAMissingColumn) {
  const ConnectionHandle connection = school->connection();
  EXPECT_EQ(lookupColumnType(connection, gbk("学生"), gbk("无此列")),
            std::optional<std::string>(""));
  EXPECT_EQ(lookupColumnType(connection, gbk("学生"), gbk("学号")),
            std::optional<std::string>("varchar"));
  EXPECT_EQ(lookupColumnType(connection, gbk("无此表"), gbk("学号")), std::nullopt);
  EXPECT_EQ(lookupColumnType(connection, "", gbk("学号")), std::nullopt);
  EXPECT_EQ(lookupColumnType(0, gbk("学生"), gbk("学号")), std::nullopt);
}

TEST(ColumnTypeWithoutConnection, IsEmpty) {
  resetLibraryState();
  EXPECT_EQ(lookupColumnType("t", "f"), "");
}

}  // namespace
}  // namespace cmdsql::test
