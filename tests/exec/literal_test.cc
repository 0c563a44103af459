// Values written into INSERT and UPDATE statements reach the server exactly: texts whatever
// quotes, backslashes or GBK bytes they hold, and reals without loss.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "db/mysql.h"
#include "exec/column_class.h"
#include "exec/executors.h"
#include "support/gbk.h"
#include "write_fixture.h"

namespace cmdsql::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class LiteralTest : public WriteTest {
 protected:
  void SetUp() override {
    WriteTest::SetUp();
    db.exec(
        "drop table if exists lit_text, lit_insert, lit_number, lit_exact;"
        "create table lit_text (id int primary key, t varchar(40), b blob);"
        "insert into lit_text values (1, 'one', 'one'), (2, 'two', 'two'), (3, 'three', 'three');"
        "create table lit_insert (id int auto_increment primary key, t varchar(40));"
        "create table lit_number (id int auto_increment primary key, r double,"
        " d decimal(31,10));"
        "create table lit_exact (id int auto_increment primary key, i bigint,"
        " u bigint unsigned, d decimal(20,2))");
  }
};

// Texts an attacker or an unlucky user might send.  "縗" and "運" end in the byte 0x5C; "\xBF'"
// is the classic attempt to make a byte-wise escape produce such a character and free the quote.
const std::vector<std::string>& hostileTexts() {
  static const std::vector<std::string> texts = {
      "it's",       "back\\slash",  "\\",
      "'",          "x' or '1'='1", "x'; delete from lit_text; --",
      gbk("縗"),    gbk("運'"),     gbk("縗\\'") + " or 1=1 -- ",
      "  spaced  ", gbk("张三"),
  };
  return texts;
}

TEST_F(LiteralTest, UpdateStoresTextsExactlyAndTouchesNoOtherRow) {
  for (const std::string& value : hostileTexts()) {
    ASSERT_TRUE(runUpdateStatements(host.handle(), "{&U&lit_text.t&v&id=2}", value)) << value;
    EXPECT_EQ(db.rows("select id, t from lit_text order by id"),
              (Rows{{"1", "one"}, {"2", value}, {"3", "three"}}))
        << value;
  }
}

TEST_F(LiteralTest, UpdateStoresBytesThatAreNoValidGbkInABlob) {
  const std::string value = "\xBF' or '1'='1";
  ASSERT_TRUE(runUpdateStatements(host.handle(), "{&U&lit_text.b&v&id=2}", value));
  EXPECT_EQ(db.rows("select id, b from lit_text order by id"),
            (Rows{{"1", "one"}, {"2", value}, {"3", "three"}}));
}

TEST_F(LiteralTest, InsertStoresTextsExactly) {
  Rows expected;
  for (const std::string& value : hostileTexts()) {
    ASSERT_TRUE(collectInsertStatements(host.handle(), "{&I&lit_insert.t&v}", value));
    ASSERT_TRUE(executeInsertBuffer(host.handle())) << value;
    expected.push_back({value});
  }
  EXPECT_EQ(db.rows("select t from lit_insert order by id"), expected);
  EXPECT_EQ(db.rows("select id, t from lit_text order by id"),
            (Rows{{"1", "one"}, {"2", "two"}, {"3", "three"}}));
}

// The server reads the literal of a real back as the same number, in a double and in a decimal
// column.
TEST_F(LiteralTest, RealsComeBackEqual) {
  for (const char* value : {"12.5", "12.50", "1e20", "-0.000001", "0.1", "-3", "123456789.125",
                            "2.5e-7", "999999999999999", "1234567890123456"}) {
    db.exec("delete from lit_number");
    const std::string literal = *valueLiteral(ColumnTypeClass::Numeric, value, host.handle());
    ASSERT_TRUE(
        collectInsertStatements(host.handle(), "{&I&lit_number.r&v};{&I&lit_number.d&v}", value));
    ASSERT_TRUE(executeInsertBuffer(host.handle())) << literal;
    const Rows rows = db.rows("select r, d from lit_number");
    ASSERT_EQ(rows.size(), 1u);
    const double expected = std::strtod(value, nullptr);
    EXPECT_EQ(std::strtod(rows[0][0].c_str(), nullptr), expected) << value << " as " << literal;
    EXPECT_EQ(std::strtod(rows[0][1].c_str(), nullptr), expected) << value << " as " << literal;
  }
}

// Numbers a 64-bit real cannot hold reach the server with their own digits, through an insert
// and through an update.
TEST_F(LiteralTest, ExactNumbersStoredExactly) {
  struct Case {
    std::string i, u, d;  // values as sent
    Rows stored;
  };
  const std::vector<Case> cases = {
      {"9007199254740993",
       "18446744073709551615",
       "123456789012345678.91",
       {{"9007199254740993", "18446744073709551615", "123456789012345678.91"}}},
      {" -9223372036854775807 ",
       "+0009007199254740993",
       "-00123456789012345678.9",
       {{"-9223372036854775807", "9007199254740993", "-123456789012345678.90"}}},
      {"12.50", "7", "0.1", {{"13", "7", "0.10"}}},  // exact in a real: as before
  };
  for (const Case& c : cases) {
    db.exec("delete from lit_exact");
    const std::string values = c.i + "," + c.u + "," + c.d;
    libraryState().variableValues = {c.i, c.u, c.d};
    ASSERT_TRUE(collectInsertStatements(host.handle(),
                                        gbk("{&I&lit_exact.i&取变量值(1)};{&I&lit_exact.u&取变量值("
                                            "2)};{&I&lit_exact.d&取变量值(3)}"),
                                        ""));
    ASSERT_TRUE(executeInsertBuffer(host.handle())) << values;
    EXPECT_EQ(db.rows("select i, u, d from lit_exact"), c.stored) << values;
    db.exec("update lit_exact set i=null, u=null, d=null");
    ASSERT_TRUE(
        runUpdateStatements(host.handle(),
                            gbk("{&U&lit_exact.i&取变量值(1)&1=1};{&U&lit_exact.u&取变量值(2)&"
                                "1=1};{&U&lit_exact.d&取变量值(3)&1=1}"),
                            ""))
        << values;
    EXPECT_EQ(db.rows("select i, u, d from lit_exact"), c.stored) << values;
  }
}

// A value expression that is just one embedded query's value writes that value as the server
// stored it, through an update and through an insert: never evaluated again as SQL, and its
// "&", "{", "}" and "#" are data.  A piece that combines a value with other text is still
// evaluated by the server.
TEST_F(LiteralTest, EmbeddedQueryValuesStoredAsTheyStand) {
  db.exec(
      gbk("drop table if exists 学生_lit;"
          "create table 学生_lit (学号 varchar(10), 姓名 varchar(20), 出生日期 date,"
          " 电话 varchar(20), 备注 varchar(40));"
          "insert into 学生_lit values ('2001', '张三', '2009-03-14', '010-12345678',"
          " 'a&b{c}#d')"));
  db.exec(
      "drop table if exists lit_copy;"
      "create table lit_copy (id int auto_increment primary key, d date, t varchar(40),"
      " w datetime)");
  // now() gives this time on the host's connection.
  ASSERT_TRUE(
      db::executeStatement(host.handle(), "set timestamp=unix_timestamp('2026-01-02 03:04:05')"));
  const std::string of2001 = gbk(" from 学生_lit where 学号='2001'");
  struct Case {
    const char* what;
    const char* column;
    std::string expression;
    std::string stored;
    std::vector<std::string> queries;  // every "select" the statement sends
  };
  const std::vector<Case> cases = {
      {"a date, not 1992",
       "d",
       gbk("{&R&select 出生日期") + of2001 + "}",
       "2009-03-14",
       {gbk("select 出生日期") + of2001}},
      {"a telephone number, not -12345668",
       "t",
       gbk("{&R&select 电话") + of2001 + "}",
       "010-12345678",
       {gbk("select 电话") + of2001}},
      {"a Chinese name",
       "t",
       gbk("{&R&select 姓名") + of2001 + "}",
       gbk("张三"),
       {gbk("select 姓名") + of2001}},
      {"a name after a literal, not a failed query",
       "t",
       gbk("\"姓名：\"#{&R&select 姓名") + of2001 + "}",
       gbk("姓名：张三"),
       {gbk("select 姓名") + of2001}},
      {"now(), not a failed query",
       "w",
       "{&R&select now()}",
       "2026-01-02 03:04:05",
       {"select now()"}},
      {"a text holding & { } #, not a statement of the wrong shape",
       "t",
       gbk("{&R&select 备注") + of2001 + "}",
       "a&b{c}#d",
       {gbk("select 备注") + of2001}},
      {"a value combined with other text: evaluated",
       "t",
       "1+{&R&select 2}",
       "3",
       {"select 2", "select 1+2"}},
  };
  auto selects = [&] {
    std::vector<std::string> sent;
    for (const std::string& sql : recorder.batch()) {
      if (sql.rfind("select", 0) == 0) sent.push_back(sql);
    }
    return sent;
  };
  for (const Case& c : cases) {
    db.exec("delete from lit_copy; insert into lit_copy (id) values (1)");
    const std::string column = std::string("lit_copy.") + c.column;
    recorder.clear();
    EXPECT_TRUE(
        runUpdateStatements(host.handle(), "{&U&" + column + "&" + c.expression + "&id=1}", ""))
        << c.what;
    EXPECT_EQ(selects(), c.queries) << c.what;
    const std::string select = std::string("select ") + c.column + " from lit_copy";
    EXPECT_EQ(db.rows(select), Rows{{c.stored}}) << c.what;

    db.exec("delete from lit_copy");
    recorder.clear();
    EXPECT_TRUE(
        collectInsertStatements(host.handle(), "{&I&" + column + "&" + c.expression + "}", ""))
        << c.what;
    EXPECT_EQ(selects(), c.queries) << c.what;
    EXPECT_TRUE(executeInsertBuffer(host.handle())) << c.what;
    EXPECT_EQ(db.rows(select), Rows{{c.stored}}) << c.what;
  }
  db.exec(gbk("drop table 学生_lit; drop table lit_copy"));
}

TEST_F(LiteralTest, LiteralForms) {
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Numeric, "12.50", host.handle()), "12.5");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Numeric, "abc", host.handle()), "0");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Numeric, "", host.handle()), "0");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Numeric, " 1E20 ", host.handle()), "1e+20");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Numeric, "-0", host.handle()), "0");
  // Exact digits only for a value that is nothing but a number.
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Numeric, " +009007199254740993 ", host.handle()),
            "9007199254740993");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Numeric, "-.30000000000000001", host.handle()),
            "-0.30000000000000001");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Numeric, "12345678901234567890e-2", host.handle()),
            "12345678901234567890e-2");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Numeric, "9007199254740993x", host.handle()),
            "9007199254740992");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Numeric, "1e400", host.handle()), "1e400");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Quoted, "", host.handle()), "''");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Quoted, "2024-03-01", host.handle()), "'2024-03-01'");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Quoted, " a ", host.handle()), "' a '");
  EXPECT_EQ(valueLiteral(ColumnTypeClass::Other, "a", host.handle()), "");
}

}  // namespace
}  // namespace cmdsql::test
