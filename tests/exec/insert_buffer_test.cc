// Write commands filling the insert buffer, and the lookup that keeps its names unique.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/executors.h"
#include "exec/insert_buffer.h"
#include "support/gbk.h"
#include "write_fixture.h"

namespace cmdsql::test {
namespace {

// The buffer as "T(a=1,b=2) U(c=3)", in buffer order.
std::string describeBuffer() {
  std::string text;
  for (const TableEntry& entry : libraryState().insertBuffer) {
    // The separator goes before every entry but the first, so an empty buffer gives "", which the
    // cases use to say that nothing was collected.
    if (!text.empty()) text += " ";
    text += entry.tableName + "(";
    for (std::size_t i = 0; i < entry.fields.size(); ++i) {
      if (i > 0) text += ",";
      text += entry.fields[i].fieldName + "=" + entry.fields[i].value;
    }
    text += ")";
  }
  return text;
}

struct WriteCall {
  std::string command;
  // An empty value leaves each statement its own; anything else, even a single space, replaces the
  // value of every statement in the command.
  std::string value;
};

struct BufferCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  std::string name;
  std::vector<WriteCall> calls;  // write commands sent one after another
  // The answer of the last call only; those of earlier calls are not checked.
  bool lastResult;
  std::string buffer;
};

// WriteTest already brings the testing::Test base, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second one.
class CollectInsertStatementsTest : public WriteTest,
                                    public testing::WithParamInterface<BufferCase> {};

TEST_P(CollectInsertStatementsTest, FillsTheBuffer) {
  const BufferCase& c = GetParam();
  bool result = false;
  // The buffer is not emptied between calls, which lets a case show how commands merge: values 1,
  // 2 and 3 sent in turn for T.a, T.a and t.A leave "T(a=1)".
  for (const WriteCall& call : c.calls) {
    result = collectInsertStatements(host.handle(), call.command, call.value);
  }
  EXPECT_EQ(result, c.lastResult);
  EXPECT_EQ(describeBuffer(), c.buffer);
  // Collecting never runs SQL for the buffer.
  EXPECT_EQ(recorder.batch(), std::vector<std::string>());
}

// A skipped statement does not make the answer false: "db.T.a" has one dot too many and collects
// nothing, yet the call answers true. False comes from a command without any Insert statement, and
// what was collected before stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectInsertStatementsTest,
    testing::Values(
        BufferCase{"TwoFieldsOfOneTable", {{"{&I&T.a&1};{&I&T.b&2}", ""}}, true, "T(a=1,b=2)"},
        BufferCase{"FirstValueStays",
                   {{"{&I&T.a&1}", ""}, {"{&I&T.a&2}", ""}, {"{&I&t.A&3}", ""}},
                   true,
                   "T(a=1)"},
        BufferCase{"EntriesInOrderOfFirstMention",
                   {{"{&I&T.a&1};{&I&U.b&2};{&I&T.c&3}", ""}},
                   true,
                   "T(a=1,c=3) U(b=2)"},
        BufferCase{"CaseOfTheFirstNameKept",
                   {{"{&I&Tab.a&1}", ""}, {"{&I&TAB.b&2}", ""}},
                   true,
                   "Tab(a=1,b=2)"},
        BufferCase{
            "ValueArgumentForEveryStatement", {{"{&I&T.a&1};{&I&T.b&2}", "x"}}, true, "T(a=x,b=x)"},
        BufferCase{"ValueOfOneSpaceIsAValue", {{"{&I&T.a&1}", " "}}, true, "T(a= )"},
        BufferCase{"DotInTablePartSkipped", {{"{&I&db.T.a&1}", ""}}, true, ""},
        BufferCase{"NoDotSkipped", {{"{&I&Ta&1}", ""}}, true, ""},
        BufferCase{"AmpersandInValueSkipped", {{"{&I&T.a&1&2};{&I&T.b&2}", ""}}, true, "T(b=2)"},
        BufferCase{"DotInValueHarmless", {{"{&I&T.a&1.5}", ""}}, true, "T(a=1.5)"},
        BufferCase{"BracesRemovedEverywhere", {{"{&I&T.a&x{y}z}", ""}}, true, "T(a=xyz)"},
        BufferCase{"BackquotesAndSpacesKept",
                   {{"{&I&T.`a`&1};{&I&T.a&2};{&I&T. b &3}", ""}},
                   true,
                   "T(`a`=1,a=2, b =3)"},
        BufferCase{"StatementsOfOtherKindsIgnored",
                   {{"{&U&T.a&1&id=1};{&I&T.b&2};{&R&select 1}", ""}},
                   true,
                   "T(b=2)"},
        BufferCase{"NoInsertStatement", {{"{&U&T.a&1&id=1}", ""}}, false, ""},
        BufferCase{"BlankCommand", {{"{&I&T.a&1}", ""}, {"   ", ""}}, false, "T(a=1)"},
        BufferCase{"EmptyCommand", {{"", "x"}}, false, ""},
        BufferCase{"RawCommandWithoutMarker", {{"T.a&1", ""}}, false, ""}),
    [](const testing::TestParamInfo<BufferCase>& info) { return info.param.name; });

// Both the command and the expected text pass through gbk(), so the comparison is between bytes of
// the same encoding.
TEST_F(WriteTest, ChineseNamesAndValuesStoredAsWritten) {
  EXPECT_TRUE(collectInsertStatements(host.handle(), gbk("{&I&学生.姓名&张三}"), ""));
  EXPECT_EQ(describeBuffer(), gbk("学生(姓名=张三)"));
}

// Variables and functions are replaced before the cut at "." and "&". With the values "T" and "a",
// numbered from 1, and the absolute value of -5, the statement becomes T.a with value 5.
TEST_F(WriteTest, StatementRewrittenBeforeItIsSplit) {
  libraryState().variableValues = {"T", "a"};
  EXPECT_TRUE(collectInsertStatements(host.handle(),
                                      gbk("{&I&取变量值(1).取变量值(2)&数学_绝对值(-5)}"), ""));
  EXPECT_EQ(describeBuffer(), "T(a=5)");
}

TEST_F(WriteTest, BlankCommandOrNoConnectionLeavesTheStateAlone) {
  ASSERT_TRUE(collectInsertStatements(host.handle(), "{&I&T.a&1}", ""));
  // Connection 0 is refused although the command is well formed.
  EXPECT_FALSE(collectInsertStatements(0, "{&I&T.b&2}", ""));
  // A blank command ends before its connection is stored, so this made-up handle must not show up
  // in the state.
  EXPECT_FALSE(collectInsertStatements(host.handle() + 1000, "  ", ""));
  EXPECT_EQ(libraryState().connection, host.handle());
  EXPECT_EQ(describeBuffer(), "T(a=1)");
}

TEST_F(WriteTest, ConnectionStoredForTheStages) {
  // A second connection, so that the stored handle can only have come from this call and not from
  // the fixture's host.
  HostConnection other;
  ASSERT_TRUE(collectInsertStatements(other.handle(), "{&I&T.a&1}", ""));
  EXPECT_EQ(libraryState().connection, other.handle());
}

// The answer is "table,field", both counted from 1, with 0 for what is not found. The field is
// looked for only inside the table found: "u" with "a" gives "2,0", since a belongs to T.
// Backquotes and trailing spaces count as part of a name.
TEST_F(WriteTest, FindInsertTargetGivesPlacesIgnoringCase) {
  // An empty buffer is a valid thing to search and gives zero for both places.
  EXPECT_EQ(findInsertTarget("T", "a"), "0,0");
  ASSERT_TRUE(collectInsertStatements(host.handle(), "{&I&T.a&1};{&I&T.b&2};{&I&U.c&3}", ""));
  struct Lookup {
    std::string table, field, places;
  };
  for (const Lookup& l : std::vector<Lookup>{{"T", "a", "1,1"},
                                             {"t", "B", "1,2"},
                                             {"U", "c", "2,1"},
                                             {"u", "a", "2,0"},
                                             {"V", "a", "0,0"},
                                             {"T", "`a`", "1,0"},
                                             {"T ", "a", "0,0"}}) {
    EXPECT_EQ(findInsertTarget(l.table, l.field), l.places) << l.table << "." << l.field;
  }
}

}  // namespace
}  // namespace cmdsql::test
