// Update commands, read back from the server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cmdsql/mysql_support.h"
#include "exec/executors.h"
#include "support/gbk.h"
#include "write_fixture.h"

namespace cmdsql::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Batch = std::vector<std::string>;

// Rebuilds the table before each test, so every test starts from the same two rows and may change
// them freely.
class UpdateTest : public WriteTest {
 protected:
  void SetUp() override {
    WriteTest::SetUp();
    // Row 8 is there to show that a condition meant for row 7 touches nothing else. The bit column
    // serves as one whose type the update command cannot write.
    db.exec(
        "drop table if exists upd_person;"
        "create table upd_person (id int primary key, name varchar(20), age int,"
        " kind enum('a','b'), flag bit(1));"
        "insert into upd_person values (7, 'Old', 1, 'a', 0), (8, 'Other', 2, 'a', 0)");
  }

  // Ordered by id so that whole results can be compared. The flag column is left out, so a change
  // to it would not show here.
  Rows people() { return db.rows("select id, name, age, kind from upd_person order by id"); }
};

// Each statement has three parts split by "&": table and column, value expression, condition. The
// pair writes a text column and then an int column of the same row, so one given value can be seen
// under both types.
constexpr const char* kTwoUpdates = "{&U&upd_person.name&Li&id=7};{&U&upd_person.age&30&id=7}";

// The value is the last argument of runUpdateStatements. When it is blank the statements' own
// expressions apply; otherwise it replaces the expression of every statement in the command.
struct ValueCase {
  std::string name;
  std::string value;
  Rows expected;
};

class UpdateValueTest : public UpdateTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(UpdateValueTest, ValueArgumentOrOwnExpression) {
  recorder.clear();
  EXPECT_TRUE(runUpdateStatements(host.handle(), kTwoUpdates, GetParam().value));
  EXPECT_EQ(people(), GetParam().expected);
  // Each statement after its own begin; no end when none failed.
  const Batch batch = recorder.batch();
  // An ASSERT, because the indexes below would run past the end of a shorter batch. Entries 1 and
  // 3 are the updates themselves, whose text depends on the parameter.
  ASSERT_EQ(batch.size(), 4u);
  EXPECT_EQ(batch[0], "begin");
  EXPECT_EQ(batch[2], "begin");
}

// With " 5 " the name column keeps both spaces while the int column receives 5, so trimming
// belongs to the number conversion and not to the argument.
INSTANTIATE_TEST_SUITE_P(
    Values, UpdateValueTest,
    testing::Values(ValueCase{"Blank", "", Rows{{"7", "Li", "30", "a"}, {"8", "Other", "2", "a"}}},
                    ValueCase{"SpacesOnly", "   ",
                              Rows{{"7", "Li", "30", "a"}, {"8", "Other", "2", "a"}}},
                    // The number textToNumber makes of "x" for the int column.
                    ValueCase{"Given", "x", Rows{{"7", "x", "0", "a"}, {"8", "Other", "2", "a"}}},
                    // Untrimmed when given.
                    ValueCase{"GivenWithSpaces", " 5 ",
                              Rows{{"7", " 5 ", "5", "a"}, {"8", "Other", "2", "a"}}}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// The column type decides how the value is written: quoted for the varchar name, bare for the int
// age. The condition is passed on as it stands.
TEST_F(UpdateTest, StatementsAsSent) {
  recorder.clear();
  EXPECT_TRUE(runUpdateStatements(host.handle(), kTwoUpdates, ""));
  EXPECT_EQ(recorder.batch(), (Batch{"begin", "update upd_person set `name`='Li' where id=7",
                                     "begin", "update upd_person set `age`=30 where id=7"}));
}

// Variables, Chinese function names and the value expression are all worked out before the
// statement is built.
TEST_F(UpdateTest, StatementRewrittenBeforeItRuns) {
  // Variable 1 becomes 8, so the condition reads id=8, and the absolute value of -5 gives the 5
  // expected in that row.
  libraryState().variableValues = {"8"};
  EXPECT_TRUE(runUpdateStatements(host.handle(),
                                  gbk("{&U&upd_person.age&数学_绝对值(-5)&id=取变量值(1)}"), ""));
  EXPECT_EQ(people(), (Rows{{"7", "Old", "1", "a"}, {"8", "Other", "5", "a"}}));
}

TEST_F(UpdateTest, ConditionWithDotAccepted) {
  EXPECT_TRUE(runUpdateStatements(host.handle(), "{&U&upd_person.name&Li&upd_person.id=8}", ""));
  EXPECT_EQ(people(), (Rows{{"7", "Old", "1", "a"}, {"8", "Li", "2", "a"}}));
}

// Skipped without a digit: the result stays true and nothing runs.
TEST_F(UpdateTest, WrongShapesSkipped) {
  // The batch stays empty, without even a "begin". The answer is still true, unlike a command that
  // holds no update statement at all, which is refused with false.
  for (const char* command : {
           "{&U&upd_person.name&Li&id=7&id=8}",  // "&" in the condition
           "{&U&upd_person.name&L&i&id=7}",      // "&" in the value expression
           "{&U&upd_person.name&Li}",            // two parts only
           "{&U&db.upd_person.name&Li&id=7}",    // "." in the table part
       }) {
    recorder.clear();
    EXPECT_TRUE(runUpdateStatements(host.handle(), command, "")) << command;
    EXPECT_EQ(recorder.batch(), Batch{}) << command;
  }
  EXPECT_EQ(people(), (Rows{{"7", "Old", "1", "a"}, {"8", "Other", "2", "a"}}));
}

// A statement that cannot be written as asked is never sent and makes the answer false; the
// statement after it still runs.
TEST_F(UpdateTest, StatementsThatCannotBeWrittenCountAsFailed) {
  // This record has the single field "other", so asking it for "id" fails because of the missing
  // field and not because no record is set.
  const int32_t record = cmdsql_mysql_query(host.handle(), "select 'x' as other");
  ASSERT_NE(record, 0);
  struct Case {
    const char* why;
    std::string statement;
    RecordSetHandle recordSet = 0;
    // Queries needed to work out a value run before the statement's "begin", so they stand first
    // in the expected batch even when the statement is then given up.
    Batch sentForIt = {};  // what the stages sent before giving up
    const char* dictionary = CMDSQL_SAMPLE_DICTIONARY;
  };
  const Batch later = {"begin", "update upd_person set `age`=30 where id=8"};
  // In the case of a value combined with other text, the embedded query yields Other, and the
  // remaining text is evaluated as "select Other+1", which fails because Other is no column there.
  const std::vector<Case> cases = {
      {"no such column", "{&U&upd_person.missing&1&id=7}"},
      {"a column of no type class", "{&U&upd_person.flag&1&id=7}"},
      {"the type lookup failed", "{&U&upd_none.age&1&id=7}"},
      {"a variable beyond the values set", gbk("{&U&upd_person.age&取变量值(1)&id=7}")},
      {"an embedded query failed",
       "{&U&upd_person.age&{&R&select nosuch from upd_person}&id=7}",
       0,
       {"select nosuch from upd_person"}},
      {"a query of the value failed",
       "{&U&upd_person.age&nosuchfunction(1)+1&id=7}",
       0,
       {"select nosuchfunction(1)+1"}},
      {"a query of a value combined with other text failed",
       "{&U&upd_person.age&{&R&select name from upd_person where id=8}+1&id=7}",
       0,
       {"select name from upd_person where id=8", "select Other+1"}},
      {"no current record", gbk("{&U&upd_person.name&\"取字段值(姓名)\"&id=7}")},
      {"no such field in the record", gbk("{&U&upd_person.name&Li&id=取字段值(id)}"), record},
  };
  for (const Case& c : cases) {
    // Set for each case, since the current record is shared library state and would otherwise
    // carry over from the case before.
    libraryState().recordSet = c.recordSet;
    recorder.clear();
    EXPECT_FALSE(
        runUpdateStatements(host.handle(), c.statement + ";{&U&upd_person.age&30&id=8}", ""))
        << c.why;
    Batch expected = c.sentForIt;
    // The expected order is the failed statement's own queries, then the later statement's "begin"
    // and update, then one "end". The failed statement gets no "begin" of its own.
    expected.insert(expected.end(), later.begin(), later.end());
    expected.push_back("end");
    EXPECT_EQ(recorder.batch(), expected) << c.why;
    EXPECT_EQ(people(), (Rows{{"7", "Old", "1", "a"}, {"8", "Other", "30", "a"}})) << c.why;
    // Puts row 8 back to age 2, so that the 30 expected in the next case can only come from that
    // case's second statement.
    db.exec("update upd_person set age=2 where id=8");
  }
  // Without a dictionary no statement can be written.
  setenv("CMDSQL_DICTIONARY", "no-such-dictionary.mdb", 1);
  // Even a well-formed statement now fails before its "begin", so the batch holds nothing but the
  // closing "end".
  recorder.clear();
  EXPECT_FALSE(runUpdateStatements(host.handle(), "{&U&upd_person.age&30&id=8}", ""));
  EXPECT_EQ(recorder.batch(), Batch{"end"});
  EXPECT_EQ(people(), (Rows{{"7", "Old", "1", "a"}, {"8", "Other", "2", "a"}}));
  cmdsql_mysql_free(record);
}

// Columns the server reports with a trailing word, and enum and set columns, take their values.
TEST_F(UpdateTest, UnsignedEnumAndSetColumnsWritten) {
  // Only id is filled in, so every other column starts as NULL and each value read back must come
  // from the update.
  db.exec(
      "drop table if exists upd_kinds;"
      "create table upd_kinds (id int primary key, r double unsigned, f float unsigned,"
      " m decimal(10,2) unsigned, u int unsigned, e enum('a','b'), s set('x','y'));"
      "insert into upd_kinds (id) values (1)");
  EXPECT_TRUE(runUpdateStatements(host.handle(),
                                  "{&U&upd_kinds.r&2.5&id=1};{&U&upd_kinds.f&1.5&id=1};"
                                  "{&U&upd_kinds.m&12.34&id=1};{&U&upd_kinds.u&7&id=1};"
                                  "{&U&upd_kinds.e&b&id=1};{&U&upd_kinds.s&\"x,y\"&id=1}",
                                  ""));
  EXPECT_EQ(db.rows("select r, f, m, u, e, s from upd_kinds"),
            (Rows{{"2.5", "1.5", "12.34", "7", "b", "x,y"}}));
  EXPECT_EQ(people(), (Rows{{"7", "Old", "1", "a"}, {"8", "Other", "2", "a"}}));
  // SetUp rebuilds only upd_person, so this table has to be removed here.
  db.exec("drop table upd_kinds");
}

// Here the first statement does reach the server and is rejected there for its unknown column. The
// second still runs and its change stays, and "end" is sent once, after both.
TEST_F(UpdateTest, FailedFirstStatementEndsTheBatchOnceAfterTheSecond) {
  recorder.clear();
  EXPECT_FALSE(runUpdateStatements(
      host.handle(), "{&U&upd_person.name&Li&nosuch=1};{&U&upd_person.age&40&id=8}", ""));
  EXPECT_EQ(recorder.batch(), (Batch{"begin", "update upd_person set `name`='Li' where nosuch=1",
                                     "begin", "update upd_person set `age`=40 where id=8", "end"}));
  EXPECT_EQ(people(), (Rows{{"7", "Old", "1", "a"}, {"8", "Other", "40", "a"}}));
}

TEST_F(UpdateTest, RefusedWithoutCommandConnectionOrStatements) {
  // Sets age to 3 first, so the final check can tell a refused command from one that wrote its 4
  // or 5.
  ASSERT_TRUE(runUpdateStatements(host.handle(), "{&U&upd_person.age&3&id=7}", ""));
  for (auto [connection, command] : std::vector<std::pair<ConnectionHandle, std::string>>{
           {host.handle(), ""},
           {host.handle(), "   "},
           {0, "{&U&upd_person.age&4&id=7}"},
           {host.handle(), "{&I&upd_person.age&5}"},
       }) {
    recorder.clear();
    EXPECT_FALSE(runUpdateStatements(connection, command, "")) << command;
    EXPECT_EQ(recorder.batch(), Batch{}) << command;
  }
  EXPECT_EQ(people(), (Rows{{"7", "Old", "3", "a"}, {"8", "Other", "2", "a"}}));
}

// The type lookup asks for the name without its backquotes and so finds the column. The failure
// comes later, from the update itself, which puts its own backquotes around the field.
TEST_F(UpdateTest, FieldWithItsOwnBackquotesRefusedByTheServer) {
  recorder.clear();
  EXPECT_FALSE(runUpdateStatements(host.handle(), "{&U&upd_person.`name`&Li&id=7}", ""));
  EXPECT_EQ(recorder.typeQueries(),
            std::vector<std::string>{"show columns from upd_person like 'name'"});
  EXPECT_EQ(people(), (Rows{{"7", "Old", "1", "a"}, {"8", "Other", "2", "a"}}));
}

}  // namespace
}  // namespace cmdsql::test
