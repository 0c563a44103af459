// Value expressions evaluated with a real server.
#include "rewrite/expression.h"

#include <gtest/gtest.h>

#include "boundary/library_state.h"
#include "support/gbk.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

// Both fields are UTF-8 like this source; the test converts the expression to GBK before the call
// and the answer back before comparing.
struct Case {
  std::string expression;  // UTF-8
  std::string expected;    // UTF-8
};

class Expression : public ::testing::TestWithParam<Case> {
 protected:
  // Runs once for each instantiation below, not for each case, so the cases of one group share a
  // database and must leave its rows unchanged.
  static void SetUpTestSuite() { school = new School("expression"); }
  static void TearDownTestSuite() { delete school; }
  void SetUp() override {
    // The reset comes before the connection is set, so each case starts from fresh state that
    // holds only the shared connection.
    resetLibraryState();
    libraryState().connection = school->connection();
  }
  static School* school;
};
School* Expression::school = nullptr;

TEST_P(Expression, JoinsTheValuesOfItsPieces) {
  const Case& c = GetParam();
  EXPECT_EQ(utf8(evaluateExpression(gbk(c.expression))), c.expected);
}

// Pieces are split at # and joined as text: "共", the count 2 and "人" give 共2人. An unquoted date is
// arithmetic, 2024-1-1 = 2022, while now() stays as written.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, Expression,
                         ::testing::Values(Case{"\"张\"#\"三\"", "张三"}, Case{"1+2", "3"},
                                           Case{"abc", "abc"}, Case{"now()", "now()"},
                                           Case{"\"共\"#count(*) from 学生#\"人\"", "共2人"},
                                           Case{"'张三'", "'张三'"}, Case{"x\"a+b\"y", "a+b"},
                                           Case{"2024-01-01", "2022"}));

// Operators inside quotes are not computed, and 1#2 joins to 12 rather than adding to 3.
INSTANTIATE_TEST_SUITE_P(EdgeCases, Expression,
                         ::testing::Values(Case{"", ""}, Case{"\"a-b*c/d\"", "a-b*c/d"},
                                           Case{"\"x\"#姓名 from 学生 where 学号='2001'", "x张三"},
                                           Case{"\"a\"b\"", "a\"b"},  // inner double quotes stay
                                           Case{"\"a\"#\"b\"#\"c\"", "abc"}, Case{"1#2", "12"}));

// The split at # ignores quotes: x"#"y becomes x" and "y, which give nothing and y.
INSTANTIATE_TEST_SUITE_P(
    Choices, Expression,
    ::testing::Values(Case{"\"abc", "abc"},               // a lone double quote opens a literal
                      Case{"x\"#\"y", "y"},               // to the end of its piece
                      Case{"1#nosuchfunction(1)#2", ""},  // a refused piece fails the value
                      Case{"\"a\"#1 from 学生 where 1=0#\"b\"", "ab"}));  // no row adds nothing

// Both pieces are quoted literals, so this test sets no connection. The list is filled beforehand
// to show that leftovers go too.
TEST(ExpressionPieces, AreNotKeptAfterTheEvaluation) {
  resetLibraryState();
  libraryState().expressionPieces = {"left", "over"};
  evaluateExpression("\"a\"#\"b\"");
  EXPECT_TRUE(libraryState().expressionPieces.empty());
}

}  // namespace
}  // namespace cmdsql::test
