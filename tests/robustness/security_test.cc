// Values that try to end their literal, through every way a value reaches SQL: the value argument
// of write and update commands, variable values and field values used as the value, and field
// names of the statements.  None of them changes another row or column or runs another statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdsql/mysql_support.h"
#include "robustness/host.h"
#include "support/gbk.h"
#include "support/library.h"
#include "support/test_db.h"

namespace cmdsql::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each tries to close the quoted literal and go on with SQL of its own.  The ones with a GBK
// character whose second byte is 0x5C ("\") rely on the escaping treating the pair as one
// character, as the server does; a lone lead byte before a quote must not swallow the quote.
const std::vector<std::string>& hostileValues() {
  static const std::vector<std::string> values = {
      "x' or '1'='1",
      "x'; update sec set note='owned'; -- ",
      "'",
      "\\",
      "\\'",
      "x\\' or 1=1 -- ",
      "', note='owned",
      "\x95\x5c' or 1=1 -- ",      // 昞 then a quote
      "\xbf\x5c', note='owned",    // 縗 then a quote
      "\x95\x5c\\' or 1=1 -- ",    // 昞, a backslash, a quote
      "\x81' or id=2 or 'a'='",    // a lone lead byte before the quote
      "\x81\\' or id=2 or 'a'='",  // a lead byte before a backslash
      "\x95\x5c",                  // 昞 at the very end
      "x\"y' or id=2 or 'a'='",    // a double quote too
  };
  return values;
}

// A value that the value expression returns as it stands: no double quote, no "#", no operator.
bool plainExpression(const std::string& v) {
  return v.find_first_of("\"#+-*/&") == std::string::npos;
}

class Security : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useOwnDatabase(); }

  void SetUp() override {
    TestDatabase().exec(
        "drop table if exists sec, secins;"
        "create table sec (id int primary key, name varchar(64), note varchar(64));"
        "insert into sec values (1, 'a', 'n1'), (2, 'b', 'n2');"
        "create table secins (id int auto_increment primary key, name varchar(64))");
  }

  Rows sec() { return TestDatabase().rows("select id, name, note from sec order by id"); }
  // Row 2 and every note as they were, both tables still there: nothing ran but the statement.
  void expectOnlyRowOneNameTouched() {
    Rows rows = sec();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], "n1");
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "b", "n2"}));
    EXPECT_NO_THROW(TestDatabase().exec("select count(*) from secins"));
  }

  HostConnection conn;
  Library lib;
};

TEST_F(Security, ValueArgumentOfAnUpdateStaysInsideItsLiteral) {
  for (const std::string& v : hostileValues()) {
    SCOPED_TRACE(::testing::PrintToString(v));
    if (lib.update(conn.handle(), "{&U&sec.name&ignored&id=1}", v.c_str()) == 1) {
      EXPECT_EQ(sec()[0][1], v);  // stored exactly as given
    }
    expectOnlyRowOneNameTouched();
  }
}

TEST_F(Security, ValueArgumentOfAWriteStaysInsideItsLiteral) {
  for (const std::string& v : hostileValues()) {
    SCOPED_TRACE(::testing::PrintToString(v));
    TestDatabase().exec("delete from secins");
    ASSERT_EQ(lib.write(conn.handle(), "{&I&secins.name&ignored}", v.c_str()), 1);
    if (lib.executeInserts(conn.handle()) == 1) {
      EXPECT_EQ(TestDatabase().rows("select name from secins"), Rows{{v}});
    } else {
      EXPECT_EQ(TestDatabase().value("select count(*) from secins"), "0");
    }
    expectOnlyRowOneNameTouched();
  }
}

TEST_F(Security, VariableAndFieldValuesUsedAsTheValueAreEscaped) {
  for (const std::string& v : hostileValues()) {
    if (v.find(',') != std::string::npos) continue;  // a variable value cannot hold a ","
    SCOPED_TRACE(::testing::PrintToString(v));
    ASSERT_EQ(lib.setVariables(v.c_str()), 1);
    int32_t updated = lib.update(conn.handle(), gbk("{&U&sec.name&取变量值(1)&id=1}").c_str(), "");
    if (updated == 1 && plainExpression(v)) {
      EXPECT_EQ(sec()[0][1], v);
    }
    expectOnlyRowOneNameTouched();

    // The same value as a field of the host's current record.
    std::string escaped(2 * v.size() + 1, '\0');
    escaped.resize(cmdsql_mysql_escape_text(conn.handle(), v.data(), v.size(), escaped.data(),
                                            escaped.size()));
    int32_t record = cmdsql_mysql_query(conn.handle(), ("select '" + escaped + "' as v").c_str());
    ASSERT_NE(record, 0);
    ASSERT_EQ(lib.setRecord(record), 1);
    updated = lib.update(conn.handle(), gbk("{&U&sec.name&取字段值(v)&id=1}").c_str(), "");
    if (updated == 1 && plainExpression(v)) {
      EXPECT_EQ(sec()[0][1], v);
    }
    expectOnlyRowOneNameTouched();
    TestDatabase().exec("delete from secins");
    // A value that is not a plain expression is sent as a query; when the server refuses it,
    // nothing is collected.
    const int32_t written =
        lib.write(conn.handle(), gbk("{&I&secins.name&取字段值(v)}").c_str(), "");
    const int32_t inserted = lib.executeInserts(conn.handle());
    if (plainExpression(v)) {
      EXPECT_EQ(written, 1);
      if (inserted == 1) {
        EXPECT_EQ(TestDatabase().rows("select name from secins"), Rows{{v}});
      }
    }
    cmdsql_mysql_free(record);
    expectOnlyRowOneNameTouched();
  }
}

TEST_F(Security, AVariableInAConditionCannotRunAnotherStatement) {
  // Variable references are replaced as written, so a host must not pass unchecked input as one
  // inside SQL; still, the connection runs one statement per call, never a second one.
  ASSERT_EQ(lib.setVariables("1; drop table sec"), 1);
  EXPECT_EQ(lib.update(conn.handle(), gbk("{&U&sec.name&z&id=取变量值(1)}").c_str(), ""), 0);
  EXPECT_STREQ(lib.read(gbk("{&R&select 取变量值(1)}").c_str(), conn.handle()), "");
  ASSERT_EQ(lib.setVariables("1; delete from sec"), 1);
  // A piece that is one value is that value: nothing is sent.
  EXPECT_STREQ(lib.read(gbk("#取变量值(1)").c_str(), conn.handle()), "1; delete from sec");
  EXPECT_STREQ(lib.read(gbk("#1+取变量值(1)").c_str(), conn.handle()), "");
  EXPECT_EQ(sec(), (Rows{{"1", "a", "n1"}, {"2", "b", "n2"}}));
}

TEST_F(Security, FieldNamesThatTryToEndTheirQuotingChangeNothingElse) {
  const Rows before = sec();
  for (const char* statement : {
           "{&U&sec.name` = 'x', `note&v&id=1}",
           "{&U&sec.name`='x' where 1=1 -- &v&id=1}",
           "{&U&sec.na'me&v&id=1}",
           "{&U&sec.name' or '1'='1&v&id=1}",
           "{&U&sec.%&v&id=1}",
           "{&U&sec.\x95\x5c'&v&id=1}",
           "{&U&sec.name`=`note&v&id=2}",
       }) {
    SCOPED_TRACE(statement);
    EXPECT_GE(lib.update(conn.handle(), statement, "owned"), 0);
    EXPECT_EQ(sec(), before);
  }
  for (const char* statement : {
           "{&I&secins.name`='x',`id&v}",
           "{&I&secins.na'me&v}",
           "{&I&secins.\x95\x5c'&v}",
       }) {
    SCOPED_TRACE(statement);
    ASSERT_EQ(lib.write(conn.handle(), statement, "owned"), 1);
    EXPECT_EQ(lib.executeInserts(conn.handle()), 0);  // no field left: the server refuses it
    EXPECT_EQ(TestDatabase().value("select count(*) from secins"), "0");
  }
  EXPECT_EQ(sec(), before);
}

}  // namespace
}  // namespace cmdsql::test
