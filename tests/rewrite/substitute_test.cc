// Variable and field references replaced in a statement, the current record read on a real server.
#include "rewrite/substitute.h"

#include <gtest/gtest.h>

#include <vector>

#include "boundary/library_state.h"
#include "support/gbk.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

struct Case {
  std::vector<std::string> values;  // UTF-8
  std::string statement;            // UTF-8
  std::string expected;             // UTF-8
};

class Substitute : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    resetLibraryState();
    LibraryState& state = libraryState();
    state.connection = school.connection();
    // The current record: 班级, values that hold references of their own, and two fields whose
    // names differ only in case.
    state.recordSet = cmdsql_mysql_query(
        school.connection(),
        gbk("select '三班' as 班级, 'x取字段值(自己)' as 自己, '取字段值(乙)' as 甲, "
            "'取字段值(甲)' as 乙, '取变量值(1)' as 变量, null as 空, 1 as a, 2 as A")
            .c_str());
    ASSERT_NE(state.recordSet, 0);
  }
  void TearDown() override { cmdsql_mysql_free(libraryState().recordSet); }

  School school{"substitute"};
};

TEST_P(Substitute, ReplacesEveryWellFormedReference) {
  const Case& c = GetParam();
  for (const std::string& v : c.values) libraryState().variableValues.push_back(gbk(v));
  const std::string statement = gbk(c.statement);
  EXPECT_EQ(utf8(substituteVariablesAndFields(statement)), c.expected);
}

const std::vector<std::string> kTwo = {"张三", "25"};

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Substitute,
    ::testing::Values(Case{kTwo,
                           "select 年龄 from 学生 where 姓名='取变量值(1)' and 年龄>取变量值(2)",
                           "select 年龄 from 学生 where 姓名='张三' and 年龄>25"},
                      Case{kTwo, "取变量值(2)+取变量值(2)", "25+25"},
                      Case{kTwo, "select * from 学生 where 姓名='取变量值(3)'", ""},
                      Case{kTwo, "select * from 学生 where 班级='取字段值(班级)'",
                           "select * from 学生 where 班级='三班'"},
                      Case{kTwo, "取字段值(班级),取字段值(无此字段),取字段值(班级)",
                           "三班,取字段值(无此字段),三班"}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, Substitute,
    ::testing::Values(
        Case{kTwo, "select 1", "select 1"}, Case{kTwo, "", ""}, Case{{}, "取变量值(1)", ""},
        Case{{}, "取变量值(9)", ""},
        Case{kTwo, "取字段值(变量)", "取变量值(1)"},         // field values hold no variables
        Case{kTwo, "取字段值( 班级 )", "取字段值( 班级 )"},  // the name as written
        Case{kTwo, "取字段值(无此字段),取字段值(班级)", "取字段值(无此字段),取字段值(班级)"},
        // After a failed read, variables are still replaced.
        Case{kTwo, "取字段值(无此字段),取变量值(1),取字段值(班级)",
             "取字段值(无此字段),张三,取字段值(班级)"},
        Case{kTwo, "[取字段值(空)]", "[]"},
        Case{kTwo, "取字段值(a),取字段值(A)", "1,2"}));  // names are replaced byte-exact

INSTANTIATE_TEST_SUITE_P(
    MalformedReferencesStayAsWritten, Substitute,
    ::testing::Values(
        Case{kTwo, "取变量值(0)", "取变量值(0)"},
        Case{kTwo, "取变量值(12),取变量值(2)", "取变量值(12),25"},
        Case{{}, "取变量值(12)", ""},  // its first digit is beyond the values all the same
        Case{kTwo, "取变量值(x) 取变量值(1)", "取变量值(x) 张三"},
        Case{kTwo, "取变量值(1", "取变量值(1"}, Case{kTwo, "取变量值 (1)", "取变量值 (1)"},
        Case{kTwo, "取变量值", "取变量值"},
        Case{kTwo, "取字段值 (班级),取字段值(班级", "取字段值 (班级),取字段值(班级"},
        Case{kTwo, "取字段值班级 取字段值(班级)", "取字段值班级 三班"}));

// A value is data: the references it holds are never replaced.
INSTANTIATE_TEST_SUITE_P(
    ValuesThatHoldReferences, Substitute,
    ::testing::Values(Case{{"a取变量值(1)"}, "取变量值(1)", "a取变量值(1)"},
                      Case{{"取变量值(2)", "取变量值(1)"}, "取变量值(1)", "取变量值(2)"},
                      Case{{"取变量值(2)", "b"}, "取变量值(1)", "取变量值(2)"},
                      Case{{"取变量值(3)"}, "取变量值(1)", "取变量值(3)"},
                      Case{{"取字段值(班级)"}, "a取变量值(1)", "a取字段值(班级)"},
                      Case{kTwo, "取字段值(自己)", "x取字段值(自己)"},
                      Case{kTwo, "取字段值(甲)", "取字段值(乙)"}));

// Where each value stands, and whether it came from the database.
TEST_F(Substitute, PlacesEachValue) {
  libraryState().variableValues = {gbk("张三"), "25"};
  bool fieldUnread = true;
  const PlacedText placed =
      substituteReferences(gbk("<取变量值(2)>取字段值(空)[取字段值(a)取字段值(a)]"), fieldUnread);
  EXPECT_FALSE(fieldUnread);
  EXPECT_EQ(placed.text, "<25>[11]");
  EXPECT_EQ(placed.values, (PlacedValues{{2, 2, false}, {5, 0, true}, {6, 1, true}, {7, 1, true}}));
}

TEST(SubstituteWithoutRecord, LeavesFieldReferencesWhenNoRecordIsSet) {
  resetLibraryState();
  const std::string statement = gbk("取字段值(班级)");
  EXPECT_EQ(substituteVariablesAndFields(statement), statement);
}

}  // namespace
}  // namespace cmdsql::test
