// Insert execution: one INSERT per table, read back from the server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "db/mysql.h"
#include "exec/executors.h"
#include "support/gbk.h"
#include "write_fixture.h"

namespace cmdsql::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Batch = std::vector<std::string>;

class InsertTest : public WriteTest {
 protected:
  void SetUp() override {
    WriteTest::SetUp();
    db.exec(
        "drop table if exists ins_t, ins_u;"
        "create table ins_t (id int auto_increment primary key, a int, b varchar(20),"
        " c decimal(10,2), d date, e enum('p','q'), f set('x','y'), g double unsigned,"
        " h bit(1));"
        "create table ins_u (x varchar(20))");
  }

  void collect(std::string_view command, std::string_view value = "") {
    ASSERT_TRUE(collectInsertStatements(host.handle(), command, value)) << command;
  }
};

TEST_F(InsertTest, EachColumnWrittenByItsTypeClass) {
  collect(
      "{&I&ins_t.a&5};{&I&ins_t.b&x};{&I&ins_t.c&12.50};{&I&ins_t.d&\"2024-03-01\"};"
      "{&I&ins_t.e&p};{&I&ins_t.f&\"x,y\"};{&I&ins_t.g&2.5}");
  recorder.clear();
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(recorder.batch(),
            (Batch{"begin",
                   "INSERT into ins_t set `a`=5,`b`='x',`c`=12.5,`d`='2024-03-01',`e`='p',"
                   "`f`='x,y',`g`=2.5",
                   "end"}));
  EXPECT_EQ(db.rows("select a, b, c, d, e, f, g from ins_t"),
            (Rows{{"5", "x", "12.50", "2024-03-01", "p", "x,y", "2.5"}}));
  EXPECT_TRUE(libraryState().insertBuffer.empty());
  EXPECT_TRUE(libraryState().insertStatements.empty());
}

// A field that takes no value still leaves the row written without it, but the answer says so.
TEST_F(InsertTest, FieldWithoutColumnOrTypeClassLeftOutAndReported) {
  collect("{&I&ins_t.a&5};{&I&ins_t.missing&1};{&I&ins_t.h&1}");
  recorder.clear();
  EXPECT_FALSE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(recorder.batch(), (Batch{"begin", "INSERT into ins_t set `a`=5"}));
  EXPECT_EQ(db.rows("select a, h from ins_t"), (Rows{{"5", "NULL"}}));
}

TEST_F(InsertTest, EmptyBufferRunsNothingAndEndsTheBatch) {
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(recorder.batch(), Batch{"end"});
}

TEST_F(InsertTest, FailedFirstTableStillRunsTheSecondAndEmptiesBoth) {
  db.exec("insert into ins_t (id) values (1)");
  collect("{&I&ins_t.id&1};{&I&ins_u.x&y}");  // a duplicate key
  recorder.clear();
  EXPECT_FALSE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(recorder.batch(), (Batch{"begin", "INSERT into ins_t set `id`=1", "begin",
                                     "INSERT into ins_u set `x`='y'"}));
  EXPECT_TRUE(libraryState().insertBuffer.empty());
  EXPECT_EQ(db.rows("select x from ins_u"), Rows{{"y"}});
  // The next write command starts from an empty buffer.
  collect("{&I&ins_u.x&z}");
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(db.rows("select x from ins_u order by x"), (Rows{{"y"}, {"z"}}));
}

// When a type lookup fails, nothing tells whether the column exists: the table's INSERT is not
// sent at all, rather than written without the field.  A table whose fields have no column still
// sends its INSERT, which the server refuses.
TEST_F(InsertTest, TableWhoseTypeLookupFailedIsNotSent) {
  collect("{&I&ins_none.a&1};{&I&ins_u.x&y};{&I&ins_u(2).missing&1}");
  recorder.clear();
  EXPECT_FALSE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(recorder.typeQueries(),
            (std::vector<std::string>{"show columns from ins_none like 'a'",
                                      "show columns from ins_u like 'x'",
                                      "show columns from ins_u like 'missing'"}));
  EXPECT_EQ(recorder.batch(),
            (Batch{"begin", "INSERT into ins_u set `x`='y'", "begin", "INSERT into ins_u set"}));
  EXPECT_EQ(db.rows("select x from ins_u"), Rows{{"y"}});
}

// A statement that cannot be written as asked collects nothing; the write command answers false,
// and so does the execution of the buffer it left incomplete.  The next one starts afresh.
TEST_F(InsertTest, StatementsThatCannotBeWrittenMakeBothCallsFalse) {
  const std::vector<std::string> failing = {
      gbk("{&I&ins_t.a&取变量值(1)}"),        "{&I&ins_t.a&{&R&select nosuch from ins_t}}",
      gbk("{&I&ins_t.b&\"取字段值(姓名)\"}"),
      "{&I&ins_t.b&\"x\"#nosuchfunction(1)}",  // a query of the value is refused
      "{&I&ins_t.a&{&R&select 'Old'}*2}",      // refused: "select Old*2"
  };
  for (const std::string& statement : failing) {
    EXPECT_FALSE(collectInsertStatements(host.handle(), statement + ";{&I&ins_u.x&y}", ""))
        << statement;
    ASSERT_EQ(libraryState().insertBuffer.size(), 1u) << statement;
    EXPECT_FALSE(executeInsertBuffer(host.handle())) << statement;
  }
  EXPECT_EQ(db.rows("select count(*) from ins_t"), Rows{{"0"}});
  EXPECT_EQ(db.rows("select x from ins_u"), (Rows{{"y"}, {"y"}, {"y"}, {"y"}, {"y"}}));
  // Without a dictionary nothing is collected.
  setenv("CMDSQL_DICTIONARY", "no-such-dictionary.mdb", 1);
  EXPECT_FALSE(collectInsertStatements(host.handle(), "{&I&ins_u.x&z}", ""));
  EXPECT_TRUE(libraryState().insertBuffer.empty());
  EXPECT_FALSE(executeInsertBuffer(host.handle()));
  setenv("CMDSQL_DICTIONARY", CMDSQL_SAMPLE_DICTIONARY, 1);
  collect("{&I&ins_u.x&w}");
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(db.rows("select x from ins_u where x<>'y'"), Rows{{"w"}});
}

TEST_F(InsertTest, TableNameCutBeforeParenthesis) {
  collect("{&I&ins_u(1).x&z}");
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(db.rows("select x from ins_u"), Rows{{"z"}});
}

TEST_F(InsertTest, FieldWithItsOwnBackquotesLookedUpWithoutThem) {
  collect("{&I&ins_u.`x`&q}");
  recorder.clear();
  EXPECT_FALSE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(recorder.typeQueries(), std::vector<std::string>{"show columns from ins_u like 'x'"});
  // Written inside the statement's own pair of backquotes, which the server refuses.
  EXPECT_EQ(recorder.batch(), (Batch{"begin", "INSERT into ins_u set ``x``='q'"}));
  EXPECT_EQ(db.rows("select x from ins_u"), Rows{});
}

TEST_F(InsertTest, NumericValueThatIsNoNumberWrittenAsZero) {
  collect("{&I&ins_t.a&abc};{&I&ins_t.c&}");
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(db.rows("select a, c from ins_t"), (Rows{{"0", "0.00"}}));
}

TEST_F(InsertTest, ChineseTableFieldAndValue) {
  db.exec(gbk("drop table if exists 学生_ins; create table 学生_ins (姓名 varchar(20))"));
  collect(gbk("{&I&学生_ins.姓名&张三}"));
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(db.rows(gbk("select 姓名 from 学生_ins")), Rows{{gbk("张三")}});
  db.exec(gbk("drop table 学生_ins"));
}

// Everything of the execution runs on the connection given to it, whichever connection the last
// command stored: the column types too.  "twelve" goes into the varchar column of this schema,
// not as 0 into the int column that the other schema has under the same name.
TEST_F(InsertTest, EverythingOnTheConnectionGiven) {
  db.exec(
      "drop database if exists ins_other; create database ins_other;"
      "create table ins_other.ins_u (x int)");
  HostConnection other;
  ASSERT_TRUE(db::executeStatement(other.handle(), "use ins_other"));
  for (const ConnectionHandle last : {other.handle(), 0}) {
    collect("{&I&ins_u.x&twelve}");
    readCommand("{&R&select 1}", last);
    ASSERT_EQ(libraryState().connection, last);
    recorder.clear();
    EXPECT_TRUE(executeInsertBuffer(host.handle()));
    for (const RecordedCall& call : recorder.calls()) {
      if (call.what != "read" && call.what != "free") {
        EXPECT_EQ(call.connection, host.handle()) << call.what << " " << call.sql;
      }
    }
    EXPECT_EQ(libraryState().connection, last);
  }
  EXPECT_EQ(db.rows("select x from ins_u"), (Rows{{"twelve"}, {"twelve"}}));
  EXPECT_EQ(db.rows("select x from ins_other.ins_u"), Rows{});
  db.exec("drop database ins_other");
}

// A result left pending on the connection before the batch does not disturb it.
TEST_F(InsertTest, PendingResultDoesNotBreakTheBatch) {
  collect("{&I&ins_u.x&y};{&I&ins_t.a&1}");
  ASSERT_TRUE(db::executeStatement(host.handle(), "select 1 union select 2"));
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(db.rows("select x from ins_u"), Rows{{"y"}});
  EXPECT_EQ(db.rows("select a from ins_t"), Rows{{"1"}});
}

}  // namespace
}  // namespace cmdsql::test
