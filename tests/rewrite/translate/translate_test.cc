// Chinese function names translated through a real dictionary file.
#include "rewrite/translate.h"

#include <gtest/gtest.h>

#include "boundary/library_state.h"
#include "dictionary/dictionary.h"
#include "dictionary/dictionary_fixture.h"
#include "dictionary/settings.h"
#include "support/gbk.h"

namespace cmdsql {
namespace {

using test::gbk;
using test::ScopedEnvironment;
using test::utf8;

const test::Records kRecords = {
    {"数学_绝对值()", "ABS(X)"},
    {"字符串_长度()", "LENGTH(str)"},
    {"数学_平方根()", "SQRT(X)"},
    {"数学_平方()", "SQUARE(X)"},
    {"日期_现在()", "NOW"},
    {"聚合_空()", ""},
    {"转换函数_類縗()", "CAST(expr AS type)"},
    {"字符串_Len()", "LENGTH(str)"},
    {"字符串_len()", "LCASE(str)"},
    {"数学_长名()", "A_MUCH_LONGER_NAME(X)"},
};

class TranslateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetLibraryState();
    test::writeDictionary(path_, kRecords, "580917");
  }
  void TearDown() override { dictionary::closeDictionary(); }

  std::string translate(const std::string& statement) {
    return utf8(translateFunctionNames(gbk(statement)));
  }

  test::TemporaryDirectory directory_;
  std::string path_ = directory_.file("命令库.mdb");
  ScopedEnvironment file_{dictionary::kDictionaryFileSetting, path_.c_str()};
  ScopedEnvironment password_{dictionary::kDictionaryPasswordSetting, nullptr};
};

TEST_F(TranslateTest, Statements) {
  struct Case {
    const char* statement;
    const char* expected;
  };
  const Case cases[] = {
      {"select 数学_绝对值(-5), 字符串_长度('abc')", "select ABS(-5), LENGTH('abc')"},
      {"select 数学_绝对值(a)+数学_绝对值(b)", "select ABS(a)+ABS(b)"},
      {"select 1+1", "select 1+1"},
      {"", ""},
      // Every distinct name of a category is translated, not only the first.
      {"select 数学_绝对值(a)+数学_平方根(b)", "select ABS(a)+SQRT(b)"},
      {"select 数学_平方根(数学_绝对值(x))", "select SQRT(ABS(x))"},
      // A name that begins another one does not break it.
      {"select 数学_平方(a), 数学_平方根(b)", "select SQUARE(a), SQRT(b)"},
      // Names the dictionary does not hold, or gives no SQL name for, stay as written.
      {"select 数学_无此名(a), 数学_绝对值(b)", "select 数学_无此名(a), ABS(b)"},
      {"select 聚合_空(a)", "select 聚合_空(a)"},
      // A value without "(" is the SQL name as a whole.
      {"select 日期_现在()", "select NOW()"},
      // A prefix with no "(" after it is no name.
      {"select 数学_绝对值", "select 数学_绝对值"},
      {"select 数学_绝对值(a), 字符串_长度", "select ABS(a), 字符串_长度"},
      // A span up to the next "(" that holds a character no name can hold, or another prefix,
      // is no name: the search goes on after its prefix.
      {"select 数学_分数, 数学_绝对值(-5) from 成绩", "select 数学_分数, ABS(-5) from 成绩"},
      {"select 数学_分数字符串_长度(a)", "select 数学_分数LENGTH(a)"},
      {"select 数学_分数数学_绝对值(a)", "select 数学_分数ABS(a)"},
      {"select 数学_x.y(a), 数学_'(a), 数学_$1(a)", "select 数学_x.y(a), 数学_'(a), 数学_$1(a)"},
      // Prefixes are exact: without the underscore or with a full-width one they are not seen.
      {"select 数学绝对值(a), 数学＿绝对值(b)", "select 数学绝对值(a), 数学＿绝对值(b)"},
      // Plain text replacement: quoted text and longer names are replaced too.
      {"select 数学_绝对值(1), '数学_绝对值'", "select ABS(1), 'ABS'"},
      // Names are replaced byte-exact: two keys that differ only in case are two functions.
      {"select 字符串_Len(a), 字符串_len(b)", "select LENGTH(a), LCASE(b)"},
      // A key that only begins a name does not translate it.
      {"select 日期_现在(), 日期_现在份(1), 日期_现在份",
       "select NOW(), 日期_现在份(1), 日期_现在份"},
      // SQL names longer than the names they replace.
      {"select 数学_长名(1), 数学_绝对值(2), 数学_长名",
       "select A_MUCH_LONGER_NAME(1), ABS(2), A_MUCH_LONGER_NAME"},
      // Names whose GBK bytes hold "_" and "\" as second bytes.
      {"select 转换函数_類縗(x as char)", "select CAST(x as char)"},
  };
  for (const Case& c : cases) EXPECT_EQ(translate(c.statement), c.expected) << c.statement;
}

// Values put in place are data: a name inside one stays, and the values move with the text.
TEST_F(TranslateTest, ValuesKeepTheirNamesAndMoveWithTheText) {
  const std::string name = gbk("数学_绝对值(1)");  // 14 bytes
  struct Case {
    PlacedText in;
    PlacedText out;
  };
  const Case cases[] = {
      {{"x" + name + "y" + name, {{2, 14, true}}}, {"x" + name + "yABS(1)", {{2, 14, true}}}},
      {{name + "v" + name, {{15, 1, false}}}, {"ABS(1)vABS(1)", {{7, 1, false}}}},
      {{name + gbk("数学_长名(2)") + "v", {{27, 1, true}, {28, 0, true}}},
       {"ABS(1)A_MUCH_LONGER_NAME(2)v", {{28, 1, true}, {29, 0, true}}}},
      // A value ends the name before it: 数学_绝 and a value is no name of the dictionary.
      {{gbk("数学_绝") + "v(1)", {{8, 1, true}}}, {gbk("数学_绝") + "v(1)", {{8, 1, true}}}},
  };
  for (const Case& c : cases) {
    const PlacedText out = translateFunctionNames(c.in);
    EXPECT_EQ(out.text, c.out.text) << utf8(c.in.text);
    EXPECT_EQ(out.values, c.out.values) << utf8(c.in.text);
  }
}

TEST_F(TranslateTest, ADictionaryThatDoesNotOpenDropsTheStatement) {
  for (const char* statement : {"select 1+1", "select 数学_绝对值(1)"}) {
    {
      ScopedEnvironment wrong(dictionary::kDictionaryPasswordSetting, "123456");
      EXPECT_EQ(translate(statement), "") << statement;
    }
    {
      ScopedEnvironment missing(dictionary::kDictionaryFileSetting,
                                directory_.file("none.mdb").c_str());
      EXPECT_EQ(translate(statement), "") << statement;
    }
    EXPECT_NE(translate(statement), "") << "the default password opens it again";
  }
}

TEST_F(TranslateTest, TheSampleDictionaryTranslatesEveryCategory) {
  ScopedEnvironment sample(dictionary::kDictionaryFileSetting, CMDSQL_SAMPLE_DICTIONARY);
  EXPECT_EQ(translate("select 数学_绝对值(-5), 聚合_计数(*), 系统信息_版本(), 字符串_大写(a), "
                      "格式化_日期格式(d,'%Y'), 日期_年(d), 转换函数_空值替换(a,0)"),
            "select ABS(-5), COUNT(*), VERSION(), UPPER(a), DATE_FORMAT(d,'%Y'), YEAR(d), "
            "IFNULL(a,0)");
}

}  // namespace
}  // namespace cmdsql
