// Embedded queries run on a real server and replaced by their values; BLOB columns set aside.
#include "rewrite/embedded_query.h"

#include <gtest/gtest.h>

#include "boundary/library_state.h"
#include "db/operations.h"
#include "support/gbk.h"
#include "support/school.h"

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

std::string repeated(std::string_view unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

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
        Case{"{&R&select max(分数) from 成绩}", "100"},  // no where: no lookup, and no BLOB
        Case{"{&R&select 照片 from `学生` where 学号='2001'}", "", kPhoto},
        // Side by side from right to left, each query run on its own.
        Case{"{&R&select @n := @n + 1}-{&R&select @n := @n + 1}", "2-1"},
        Case{"{&R&select 照片 from 学生 where 学号='2001'} {&R&select @n := 5}", "", kPhoto},
        Case{"a{&R&select 'x'}b{&R&select 'y'}c", "axbyc"},
        Case{"{&R&select concat(char(123), '&R&select 1', char(125))}", "{&R&select 1}"},
        // Nor does a "}" in a value end the query around it.
        Case{"{&R&select concat('{&R&select char(125)}', 'x')}", "}x"},
        Case{"{&R&select '{&R&select char(125, 125)}'}", "}}"},
        // A marker that would begin before a value and end inside it is no marker either.
        Case{"{&{&R&select 'R&select 1'}}", "{&R&select 1}"},
        Case{"{&R{&R&select '&select 1'}}", "{&R&select 1}"}));

INSTANTIATE_TEST_SUITE_P(
    ColumnTypes, EmbeddedQuery,
    ::testing::Values(
        Case{"{&R&select 照片 from 学生 where 学号='2001'}", "", kPhoto},
        Case{"{&R&select 中图 from 学生 where 学号='2001'}", "", kPhoto},
        Case{"{&R&select 大图 from 学生 where 学号='2001'}", "", kPhoto},
        // A tinyblob is read as text (up to its first zero byte) but for the photo read.
        Case{"{&R&select 小图 from 学生 where 学号='2001'}", "PNG\r\n\x1a\n"},
        Case{"{&R&select 姓名 from 学生 where 学号='2001'}", "张三"},
        Case{"{&R&select 照片 from 学生 where 学号='2002'}", "", ""},    // NULL
        Case{"{&R&select 照片 from 学生 where 学号='9999'}", "", ""},    // no row
        Case{"{&R&select 姓名 from 学生 where 運動='足球'}", "张三"}));  // 0x5C second byte

// The photo read looks wider: a tinyblob is a BLOB, and where the type lookup finds no column,
// the result's own description of its first column tells a BLOB apart from everything else, TEXT
// among it.  The bytes go to the photo's block; lastBlob stays as it was.
class EmbeddedQueryForPhoto : public EmbeddedQuery {};

TEST_P(EmbeddedQueryForPhoto, FindsTheBlobOfQueriesTheLookupCannotName) {
  const Case& c = GetParam();
  std::string block;
  BlobBlock blob{block};
  EXPECT_EQ(utf8(evaluateEmbeddedQueries(gbk(c.statement), blob)), c.expected);
  EXPECT_EQ(blob.met, c.expected.empty());
  EXPECT_EQ(block, c.expected.empty() ? *c.blob : "");
  EXPECT_EQ(libraryState().lastBlob, kBefore);
}

INSTANTIATE_TEST_SUITE_P(
    ColumnsTheLookupCannotName, EmbeddedQueryForPhoto,
    ::testing::Values(
        Case{"{&R&select 照片 from 学生}", "", kPhoto},  // no where: no table name
        Case{"{&R&select 照片 from 学生 order by 学号 limit 1}", "", kPhoto},
        Case{"{&R&select 小图 from 学生 order by 学号 limit 1}", "", kPhoto.substr(0, 200)},
        Case{"{&R&select s.照片 from 学生 s where s.学号='2001'}", "", kPhoto},  // an alias
        Case{"{&R&select 照片 as p from 学生 where 学号='2001'}", "", kPhoto},
        Case{"{&R&select 照片 from 学生 join 成绩 using (学号) where 分数=100}", "", kPhoto},
        Case{"{&R&select concat(照片) from 学生 where 学号='2001'}", "", kPhoto},
        Case{"{&R&select 照片 from 学生 where 学号='9999' limit 1}", "", ""},  // no row
        Case{"{&R&select 小图 from 学生 where 学号='2001'}", "", kPhoto.substr(0, 200)},
        Case{"{&R&select 姓名 from 学生 order by 学号 limit 1}", "张三"},
        Case{"{&R&select s.姓名 from 学生 s where s.学号='2002'}", "李四"},
        Case{"{&R&select repeat('文字', 20000)}", repeated("文字", 20000)},  // a long TEXT
        Case{"{&R&select binary 'ab'}", "ab"},                               // binary, but no BLOB
        Case{"{&R&select 1+1}", "2"}));

INSTANTIATE_TEST_SUITE_P(
    FailuresAndChoices, EmbeddedQuery,
    ::testing::Values(Case{"x{&R&select * from 无此表 where 1}", ""}, Case{"{&R&select 1", ""},
                      Case{"{&R&select 1} {&R&select}", ""},
                      Case{"[{&R&select 姓名 from 学生 where 学号='9999'}]", "[]"},
                      Case{"{&R&select 姓名 from 学生 where 学号='9999'},{&R&select 1}", ",1"},
                      Case{"x&R&select 1} {&R&select 2}", "x&R&select 1} 2"},
                      Case{"&R&select 1}", "&R&select 1}"}, Case{"{&r&select 2}", "2"},
                      Case{"{&R&select '聖'}", "聖"}));  // 聖 ends in the byte "}"

// The statements each query costs: the query itself, and the type lookup only where the query
// names a table; a query without "where" sends no lookup that the server could only refuse.
std::vector<std::string> sent;

TEST(EmbeddedQueryStatements, ATypeLookupOnlyWhereThereIsATableName) {
  School school("embedded_statements");
  static db::Operations real;
  real = db::defaultOperations();
  db::Operations recorder = real;
  recorder.executeStatement = [](ConnectionHandle c, std::string_view sql) {
    sent.emplace_back(sql);
    return real.executeStatement(c, sql);
  };
  struct Expected {
    std::string statement;           // UTF-8
    std::vector<std::string> sends;  // UTF-8
  };
  const Expected cases[] = {
      {"{&R&select 1+1}", {"select 1+1"}},
      {"{&R&select 照片 from 学生 order by 学号 limit 1}",
       {"select 照片 from 学生 order by 学号 limit 1"}},
      {"{&R&select 姓名 from 学生 where 学号='2001'}",
       {"select 姓名 from 学生 where 学号='2001'", "show columns from 学生 like '姓名'"}},
      {"{&R&select s.照片 from 学生 s where s.学号='2001'}",
       {"select s.照片 from 学生 s where s.学号='2001'", "show columns from 学生s like 's.照片'"}},
  };
  resetLibraryState();
  libraryState().connection = school.connection();
  db::setOperations(recorder);
  for (const Expected& c : cases) {
    sent.clear();
    evaluateEmbeddedQueries(gbk(c.statement));
    std::vector<std::string> sends;
    for (const std::string& sql : sent) sends.push_back(utf8(sql));
    EXPECT_EQ(sends, c.sends) << c.statement;
  }
  db::setOperations(db::defaultOperations());
}

TEST(EmbeddedQueryValues, AreReportedWhereTheyStand) {
  School school("embedded_values");
  resetLibraryState();
  libraryState().connection = school.connection();
  struct Expected {
    std::string statement;
    std::string text;
    PlacedValues values;
  };
  const Expected cases[] = {
      {"a{&R&select 'x'}b{&R&select 'yy'}c", "axbyyc", {{2, 1}, {4, 2}}},
      {"{&R&select concat('<', {&R&select 12}, '>')}", "<12>", {{1, 4}}},  // the inner one is gone
      {"[{&R&select 1 from dual where 1=0}]", "[]", {{2, 0}}},
      {"{&R&select char(120, 125)}}", "x}}", {{1, 2}}},
      {"plain", "plain", {}},
      {"x{&R&select no_such_column}{&R&select 1}", "", {}},
  };
  for (const Expected& c : cases) {
    const EvaluatedText evaluated = evaluateEmbeddedQueriesWithValues(c.statement);
    EXPECT_EQ(evaluated.text, c.text) << c.statement;
    EXPECT_EQ(evaluated.values, c.values) << c.statement;
  }
}

TEST(EmbeddedQueryWithoutConnection, GivesTheEmptyText) {
  resetLibraryState();
  EXPECT_EQ(evaluateEmbeddedQueries("{&R&select 1}"), "");
  EXPECT_EQ(evaluateEmbeddedQueries("plain"), "plain");
}

}  // namespace
}  // namespace cmdsql::test
