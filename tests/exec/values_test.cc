// Values are data: what a variable, a field of the current record or an embedded query puts in
// place fills the shape that the host wrote and never changes it.  Through the exports, as a host
// calls them, on the private server; what the server stored is read back by a client of its own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "cmdsql/mysql_support.h"
#include "support/gbk.h"
#include "support/library.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

class Values : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    school = new School("values");
    school->admin().exec(
        gbk("alter table 学生 add 备注 varchar(20), add 生日 date;"
            "update 学生 set 备注 = '', 生日 = '2009-03-14' where 学号 = '2001';"
            "update 学生 set 生日 = '2004-05-06' where 学号 = '2002';"
            "create table 来源 (id int, 名 varchar(60));"
            "create table 文档 (id int, 短 tinyblob, 资料 blob);"
            "insert into 文档 values (1, 'abc', 'text in a blob')"));
    // Texts that look like the language or like SQL, stored as ordinary data.
    const char* names[] = {"x' or '1'='1",
                           "O'Brien",
                           "Smith&Sons",
                           "50%#off",
                           "x{y}z",
                           "数学_绝对值(-3)",
                           "{&R&select concat(user(),\" \",@@version)}",
                           "a\\\\b"};
    int id = 6;
    for (const char* name : names) {
      school->admin().exec(gbk("insert into 来源 values (") + std::to_string(id++) + ", '" +
                           gbk(escaped(name)) + "')");
    }
  }
  static void TearDownTestSuite() { delete school; }

  void SetUp() override {
    lib.loadWindow();
    school->admin().exec(
        gbk("drop table if exists 标签; create table 标签 (id int, 名 varchar(60), 值 int, "
            "生日 date); insert into 标签 values (1, 'one', 1, null), (2, 'two', 2, null)"));
  }
  void TearDown() override {
    if (record != 0) cmdsql_mysql_free(record);
  }

  // A text for a single-quoted literal: quotes doubled (backslashes are written doubled above).
  static std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
      out += c;
      if (c == '\'') out += '\'';
    }
    return out;
  }

  std::string read(std::string_view utf8Command) {
    const std::string command = gbk(utf8Command);
    return utf8(lib.read(command.c_str(), school->connection()));
  }
  int write(std::string_view utf8Command, std::string_view value = "") {
    return lib.write(school->connection(), gbk(utf8Command).c_str(), gbk(value).c_str());
  }
  int update(std::string_view utf8Command) {
    return lib.update(school->connection(), gbk(utf8Command).c_str(), "");
  }
  void useRecord(std::string_view utf8Query) {
    if (record != 0) cmdsql_mysql_free(record);
    record = cmdsql_mysql_query(school->connection(), gbk(utf8Query).c_str());
    ASSERT_EQ(lib.setRecord(record), 1) << utf8Query;
  }
  void useSource(int id) { useRecord("select * from 来源 where id=" + std::to_string(id)); }
  std::optional<std::string> stored(std::string_view utf8Query) {
    std::optional<std::string> value = school->admin().value(gbk(utf8Query));
    if (value) value = utf8(*value);
    return value;
  }

  static School* school;
  Library lib;
  int32_t record = 0;
};
School* Values::school = nullptr;

// An empty value (NULL, the empty string, no row) is a value like any other, and an empty piece
// contributes nothing, whatever the spaces around it.
TEST_F(Values, EmptyValuesAndEmptyPiecesKeepTheExpression) {
  useRecord("select * from 学生 where 学号='2002'");
  struct Case {
    std::string command;
    std::string expected;
  };
  const Case cases[] = {
      {"\"备注：\"#{&R&select 备注 from 学生 where 学号='2002'}", "备注："},  // NULL
      {"\"备注：\"#{&R&select 备注 from 学生 where 学号='2001'}", "备注："},  // ''
      {"\"备注：\"#{&R&select 备注 from 学生 where 学号='9999'}", "备注："},  // no row
      {"\"备注：\"#取字段值(备注)", "备注："},
      {"\"x\"#{&R&select null} #\"y\"", "xy"},
      {"\"x\"# {&R&select null}#\"y\"", "xy"},
      {"\"x\"#{&R&select null}#\"y\"", "xy"},
      {"{&R&select null}#\"y\"", "y"},
      {"\"a\"#", "a"},
      {"\"a\"##\"b\"", "ab"},
      {"#\"b\"", "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.command), c.expected) << c.command;

  EXPECT_EQ(update("{&U&标签.名&\"备注：\"#取字段值(备注)&id=1}"), 1);
  EXPECT_EQ(update("{&U&标签.名&{&R&select 备注 from 学生 where 学号='2002'}#\"!\"&id=2}"), 1);
  EXPECT_EQ(stored("select group_concat(名 order by id) from 标签"), "备注：,!");
}

// A piece that is one variable's or one field's value is that value; mixed with other text it is
// evaluated.
TEST_F(Values, DatesAndPhoneNumbersOfVariablesAndFieldsStayAsTheyAre) {
  ASSERT_EQ(lib.setVariables("2009-03-14,010-12345678,21"), 3);
  useRecord("select * from 学生 where 学号='2002'");
  EXPECT_EQ(read("\"生日：\"#取变量值(1)"), "生日：2009-03-14");
  EXPECT_EQ(read("\"生日：\"#取字段值(生日)"), "生日：2004-05-06");
  EXPECT_EQ(read("\"电话：\"# 取变量值(2) #\"。\""), "电话：010-12345678。");
  EXPECT_EQ(read("取变量值(3)*2#\"\""), "42");

  EXPECT_EQ(write("{&I&标签.名&取变量值(2)};{&I&标签.id&3}"), 1);
  EXPECT_EQ(lib.executeInserts(school->connection()), 1);
  EXPECT_EQ(stored("select 名 from 标签 where id=3"), "010-12345678");
  EXPECT_EQ(update("{&U&标签.生日&取变量值(1)&id=1};{&U&标签.生日&取字段值(生日)&id=2}"), 1);
  EXPECT_EQ(stored("select group_concat(生日 order by id) from 标签"), "2009-03-14,2004-05-06");
}

// A value that looks like the language is stored as it is: it neither splits the statement nor
// loses its braces, and in the value expression it separates nothing, is not translated and is
// never run.
TEST_F(Values, ValuesThatLookLikeTheLanguageAreStoredAsTheyAre) {
  const char* expected[] = {"Smith&Sons", "50%#off", "x{y}z", "数学_绝对值(-3)",
                            "{&R&select concat(user(),\" \",@@version)}"};
  int id = 8;
  for (const char* value : expected) {
    SCOPED_TRACE(value);
    useSource(id++);
    for (const char* command : {"{&I&标签.名&\"取字段值(名)\"};{&I&标签.id&10}",
                                "{&I&标签.名&取字段值(名)};{&I&标签.id&10}"}) {
      school->admin().exec(gbk("delete from 标签 where id=10"));
      EXPECT_EQ(write(command), 1) << command;
      EXPECT_EQ(lib.executeInserts(school->connection()), 1) << command;
      EXPECT_EQ(stored("select 名 from 标签 where id=10"), value) << command;
    }
    EXPECT_EQ(update("{&U&标签.名&取字段值(名)&id=1}"), 1);
    EXPECT_EQ(stored("select 名 from 标签 where id=1"), value);
    EXPECT_EQ(read("\"<\"#取字段值(名)#\">\""), std::string("<") + value + ">");
  }
  // Variables too.
  ASSERT_EQ(lib.setVariables(gbk("A&B").c_str()), 1);
  EXPECT_EQ(update("{&U&标签.名&取变量值(1)&id=2}"), 1);
  EXPECT_EQ(stored("select 名 from 标签 where id=2"), "A&B");
  // A query's value is data as well: the text that looks like a query is not run.
  EXPECT_EQ(read("\"<\"#{&R&select 名 from 来源 where id=12}#\">\""),
            "<{&R&select concat(user(),\" \",@@version)}>");
}

// A value from the database that lands inside a quoted SQL literal is escaped for it; variables
// are the host's own text and are spliced as written.
TEST_F(Values, DatabaseValuesInsideQuotesCannotRewriteTheSql) {
  EXPECT_EQ(update("{&U&标签.值&100&名='{&R&select 名 from 来源 where id=6}'}"), 1);
  EXPECT_EQ(stored("select count(*) from 标签 where 值=100"), "0");
  school->admin().exec(gbk("insert into 标签 values (6, 'x'' or ''1''=''1', 6, null)"));
  EXPECT_EQ(update("{&U&标签.值&100&名='{&R&select 名 from 来源 where id=6}'}"), 1);
  EXPECT_EQ(stored("select group_concat(id) from 标签 where 值=100"), "6");

  useSource(6);
  EXPECT_EQ(read("{&R&select count(*) from 来源 where 名='取字段值(名)'}"), "1");
  EXPECT_EQ(read("\"n=\"#(select count(*) from 来源 where 名='取字段值(名)')"), "n=1");
  EXPECT_EQ(update("{&U&标签.值&7&名='取字段值(名)'}"), 1);
  EXPECT_EQ(stored("select group_concat(id) from 标签 where 值=7"), "6");
  useSource(7);
  EXPECT_EQ(read("{&R&select id from 来源 where 名='取字段值(名)'}"), "7");
  EXPECT_EQ(read("{&R&select id from 来源 where 名='{&R&select 名 from 来源 where id=7}'}"), "7");
  useSource(13);  // a backslash
  EXPECT_EQ(read("{&R&select id from 来源 where 名='取字段值(名)'}"), "13");
  // Outside quotes a value is spliced as it is.
  EXPECT_EQ(read("{&R&select {&R&select '1+1'}}"), "2");

  ASSERT_EQ(lib.setVariables(gbk("x' or '1'='1").c_str()), 1);
  EXPECT_EQ(read("{&R&select count(*) from 来源 where 名='取变量值(1)'}"), "8");
}

// Reads take a column for a BLOB only when its declared type is BLOB, mediumblob or longblob.
TEST_F(Values, ReadsTakeSmallBlobsAndBlobsWithoutWhereAsText) {
  EXPECT_EQ(read("{&R&select 短 from 文档 where id=1}"), "abc");
  EXPECT_EQ(read("{&R&select 资料 from 文档 order by id limit 1}"), "text in a blob");
  EXPECT_EQ(read("\"<\"#{&R&select 短 from 文档 where id=1}#\">\""), "<abc>");
  EXPECT_EQ(read("{&R&select 资料 from 文档 where id=1}"), "");  // a BLOB column
}

// A byte that belongs to a two-byte character is no brace, no parenthesis and no name character.
TEST_F(Values, BytesInsideCharactersAreNotTheLanguage) {
  // 藍 is CB 7B: its second byte is the code of "{".
  EXPECT_EQ(read("x藍&R&select 'abc'}y"), "x藍&R&select 'abc'}y");
  EXPECT_EQ(read("{&R&select '藍'}"), "藍");
  // A key that only begins a name does not translate it.
  EXPECT_EQ(read("{&R&select concat(日期_月('2009-03-14'), '日期_月份(1)')}"), "3日期_月份(1)");
  EXPECT_EQ(read("{&R&select concat(日期_月('2009-03-14'), '日期_月 ')}"), "3MONTH ");
}

// The server reads white space around a number; so does the write side.
TEST_F(Values, NumbersAfterTabsAndLineBreaks) {
  const char* values[] = {"\t7", "\n42", " 5\r\n", "\r\n 8 \t"};
  const char* numbers[] = {"7", "42", "5", "8"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    school->admin().exec(gbk("delete from 标签 where id=20"));
    ASSERT_EQ(lib.setVariables(values[i]), 1);
    EXPECT_EQ(write("{&I&标签.值&取变量值(1)};{&I&标签.id&20}"), 1);
    EXPECT_EQ(lib.executeInserts(school->connection()), 1);
    EXPECT_EQ(stored("select 值 from 标签 where id=20"), numbers[i]);
    EXPECT_EQ(lib.update(school->connection(), gbk("{&U&标签.值&0&id=1}").c_str(), values[i]), 1);
    EXPECT_EQ(stored("select 值 from 标签 where id=1"), numbers[i]);
  }
}

}  // namespace
}  // namespace cmdsql::test
