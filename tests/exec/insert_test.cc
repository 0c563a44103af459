// Insert execution: one INSERT per table, read back from the server.
#include <gtest/gtest.h>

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
        " c decimal(10,2), d date, e enum('p','q'));"
        "create table ins_u (x varchar(20))");
  }

  void collect(std::string_view command, std::string_view value = "") {
    ASSERT_TRUE(collectInsertStatements(host.handle(), command, value)) << command;
  }
};

TEST_F(InsertTest, EachColumnWrittenByItsTypeClass) {
  collect(
      "{&I&ins_t.a&5};{&I&ins_t.b&x};{&I&ins_t.c&12.50};{&I&ins_t.d&\"2024-03-01\"};"
      "{&I&ins_t.e&p};{&I&ins_t.missing&1}");
  recorder.clear();
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  // The enum column and the column that does not exist are left out; nothing else.
  EXPECT_EQ(
      recorder.batch(),
      (Batch{"begin", "INSERT into ins_t set `a`=5,`b`='x',`c`=12.5,`d`='2024-03-01'", "end"}));
  EXPECT_EQ(db.rows("select a, b, c, d, e from ins_t"),
            (Rows{{"5", "x", "12.50", "2024-03-01", "NULL"}}));
  EXPECT_TRUE(libraryState().insertBuffer.empty());
  EXPECT_TRUE(libraryState().insertStatements.empty());
}

TEST_F(InsertTest, EmptyBufferRunsNothingAndEndsTheBatch) {
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(recorder.batch(), Batch{"end"});
}

TEST_F(InsertTest, FailedFirstTableStillRunsTheSecondAndEmptiesBoth) {
  collect("{&I&ins_none.a&1};{&I&ins_u.x&y}");
  recorder.clear();
  EXPECT_FALSE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(recorder.batch(),
            (Batch{"begin", "INSERT into ins_none set", "begin", "INSERT into ins_u set `x`='y'"}));
  EXPECT_TRUE(libraryState().insertBuffer.empty());
  EXPECT_EQ(db.rows("select x from ins_u"), Rows{{"y"}});
  // The next write command starts from an empty buffer.
  collect("{&I&ins_u.x&z}");
  EXPECT_TRUE(executeInsertBuffer(host.handle()));
  EXPECT_EQ(db.rows("select x from ins_u order by x"), (Rows{{"y"}, {"z"}}));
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

// Column types come from the connection stored by the write commands; the INSERT, its literals
// and the batch calls go to the connection given to the execution.
TEST_F(InsertTest, StatementsOnTheArgumentTypesOnTheStoredConnection) {
  HostConnection other;
  collect("{&I&ins_u.x&y}");
  recorder.clear();
  EXPECT_TRUE(executeInsertBuffer(other.handle()));
  for (const RecordedCall& call : recorder.calls()) {
    const bool typeQuery = call.sql.rfind("show columns", 0) == 0;
    if (call.what == "execute") {
      EXPECT_EQ(call.connection, typeQuery ? host.handle() : other.handle()) << call.sql;
    } else if (call.what == "begin" || call.what == "end" ||
               (call.what == "escape" && call.sql == "y")) {
      EXPECT_EQ(call.connection, other.handle()) << call.what << " " << call.sql;
    }
  }
  EXPECT_EQ(libraryState().connection, host.handle());
  EXPECT_EQ(db.rows("select x from ins_u"), Rows{{"y"}});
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
