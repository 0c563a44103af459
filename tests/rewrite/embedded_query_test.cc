// Embedded queries run on a real server and replaced by their values; BLOB columns set aside.
#include "rewrite/embedded_query.h"

#include <gtest/gtest.h>

#include "boundary/library_state.h"
#include "rewrite/school.h"
#include "support/gbk.h"

namespace cmdsql::test {
namespace {

const std::string kBefore = "bytes of an earlier photo";

struct Case {
  std::string statement;  // UTF-8
  std::string expected;   // UTF-8
  Bytes blob = kBefore;   // lastBlob afterwards
};

class EmbeddedQuery : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { school = new School("embedded_query"); }
  static void TearDownTestSuite() { delete school; }
  void SetUp() override {
    resetLibraryState();
    libraryState().connection = school->connection();
    libraryState().lastBlob = kBefore;
    cmdsql_mysql_free(cmdsql_mysql_query(school->connection(), "select @n := 0"));
  }
  static School* school;
};
School* EmbeddedQuery::school = nullptr;

TEST_P(EmbeddedQuery, ReplacesEachQueryByItsValue) {
  const Case& c = GetParam();
  const std::string statement = gbk(c.statement);
  std::string result = evaluateEmbeddedQueries(statement);
  EXPECT_EQ(utf8(result), c.expected);
  EXPECT_EQ(libraryState().lastBlob, c.blob);
}

const std::string kPhoto = photoBytes();

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, EmbeddedQuery,
    ::testing::Values(
        Case{"select 姓名 from 学生 where 学号='{&R&select 学号 from 成绩 where 分数=100}'",
             "select 姓名 from 学生 where 学号='2001'"},
        Case{"{&R&select 姓名 from 学生 where 学号={&R&select 学号 from 成绩 where 分数=100}}",
             "张三"},
        Case{"{&R&select `照片` from 学生 where 学号='2001'}", "", kPhoto},
        Case{"{&R&select 6*7}", "42"}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, EmbeddedQuery,
    ::testing::Values(
        Case{"select 1", "select 1"}, Case{"", ""},
        Case{"{&R&SELECT 姓名 FROM 学生 WHERE 学号=2001}", "张三"},
        Case{"{&R&SeLeCt 照片 FrOm 学生 WhErE 学号=2001}", "", kPhoto},
        Case{"{&R&select max(分数) from 成绩}", "100"},       // no where: not a BLOB lookup
        Case{"{&R&select 照片 from 学生}", "PNG\r\n\x1a\n"},  // nor here: read as text
        Case{"{&R&select 照片 from `学生` where 学号='2001'}", "", kPhoto},
        // Side by side from right to left, each query run on its own.
        Case{"{&R&select @n := @n + 1}-{&R&select @n := @n + 1}", "2-1"},
        Case{"{&R&select 照片 from 学生 where 学号='2001'} {&R&select @n := 5}", "", kPhoto},
        Case{"a{&R&select 'x'}b{&R&select 'y'}c", "axbyc"},
        Case{"{&R&select concat(char(123), '&R&select 1', char(125))}", "{&R&select 1}"},
        // A marker that would begin before a value and end inside it is no marker either.
        Case{"{&{&R&select 'R&select 1'}}", "{&R&select 1}"},
        Case{"{&R{&R&select '&select 1'}}", "{&R&select 1}"}));

INSTANTIATE_TEST_SUITE_P(
    ColumnTypes, EmbeddedQuery,
    ::testing::Values(
        Case{"{&R&select 照片 from 学生 where 学号='2001'}", "", kPhoto},
        Case{"{&R&select 中图 from 学生 where 学号='2001'}", "", kPhoto},
        Case{"{&R&select 大图 from 学生 where 学号='2001'}", "", kPhoto},
        Case{"{&R&select 小图 from 学生 where 学号='2001'}", "PNG\r\n\x1a\n"},  // tinyblob
        Case{"{&R&select 姓名 from 学生 where 学号='2001'}", "张三"},
        Case{"{&R&select 照片 from 学生 where 学号='2002'}", "", ""},    // NULL
        Case{"{&R&select 照片 from 学生 where 学号='9999'}", "", ""},    // no row
        Case{"{&R&select 姓名 from 学生 where 運動='足球'}", "张三"}));  // 0x5C second byte

INSTANTIATE_TEST_SUITE_P(
    FailuresAndChoices, EmbeddedQuery,
    ::testing::Values(Case{"x{&R&select * from 无此表 where 1}", ""}, Case{"{&R&select 1", ""},
                      Case{"{&R&select 1} {&R&select}", ""},
                      Case{"[{&R&select 姓名 from 学生 where 学号='9999'}]", "[]"},
                      Case{"{&R&select 姓名 from 学生 where 学号='9999'},{&R&select 1}", ",1"},
                      Case{"x&R&select 1} {&R&select 2}", "x&R&select 1} 2"},
                      Case{"&R&select 1}", "&R&select 1}"}, Case{"{&r&select 2}", "2"},
                      Case{"{&R&select '聖'}", "聖"}));  // 聖 ends in the byte "}"

TEST(EmbeddedQueryWithoutConnection, GivesTheEmptyText) {
  resetLibraryState();
  EXPECT_EQ(evaluateEmbeddedQueries("{&R&select 1}"), "");
  EXPECT_EQ(evaluateEmbeddedQueries("plain"), "plain");
}

}  // namespace
}  // namespace cmdsql::test
