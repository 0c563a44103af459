// The call executor on its own: what it calls, what it answers and what it leaves in the state.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/library_state.h"
#include "exec/call_record.h"
#include "exec/executors.h"
#include "text/text.h"

namespace cmdsql {
namespace {

// Feeds command texts to runCallStatements and checks the answer, the routines that ran and the
// library state left behind. The routines sit in a real shared library, loaded by the executor
// through the path in the command and by the fixture through dlopen. Both loads reach the same
// instance, so the journal the routines write is the one the fixture reads. Taking the journal
// empties it, so a test must discard old calls before its command and read afterwards. The last
// test takes statements apart without loading anything.
const std::string kRoutines = CMDSQL_TEST_ROUTINES_FILE;

// `text` with every "LIB" replaced by the path of the test routine library.
std::string withRoutines(std::string_view text) {
  // Replaces upper-case "LIB" wherever it stands, so an entry name or argument in a case must not
  // contain it.
  return replaceText(text, "LIB", kRoutines);
}

// The test routine library, opened by the test as well, to read the journal of routine calls.
class RoutineJournal {
 public:
  // RTLD_NOW resolves function symbols here, so a library with a missing dependency shows up in
  // opened() and not in the middle of a test.
  RoutineJournal() : library_(dlopen(kRoutines.c_str(), RTLD_NOW)) {}
  ~RoutineJournal() {
    // The fixture is destroyed even when SetUp fails, so the handle may be null here. Closing
    // gives up just this one reference to the library.
    if (library_ != nullptr) dlclose(library_);
  }
  bool opened() const { return library_ != nullptr; }
  // The calls since the last take, as "Entry(connection,first,second);" each.
  std::string take() {
    using Entry = const char* (*)(int32_t, const char*, const char*);
    // Journal has the routines' three-argument signature but is called with dummy arguments. If
    // the symbol is missing, the answer "no journal" equals no expected call list, so the
    // comparison fails instead of calling through null.
    auto journal = reinterpret_cast<Entry>(dlsym(library_, "Journal"));
    return journal == nullptr ? "no journal" : journal(0, "", "");
  }

 private:
  void* library_;
};

class CallStatementsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The library state is shared by the whole process, so it is reset on both sides of a test.
    resetLibraryState();
    // A fatal failure here leaves SetUp and skips the test body, so take() is not reached with a
    // null handle.
    ASSERT_TRUE(journal_.opened()) << dlerror();
    // Drops calls recorded by earlier tests in the same process.
    journal_.take();
  }
  void TearDown() override { resetLibraryState(); }

  RoutineJournal journal_;
};

struct CallCase {
  const char* what;
  const char* command;  // "LIB" stands for the test routine library
  // nullopt means the last routine itself answered null; "" means the command stopped early or
  // held no Call statement. The comparison keeps the two apart.
  std::optional<std::string> result;
  const char* calls;  // the routines called, as the journal shows them
};

// The expected texts contain connection 7, so the caller must run the cases with 7. Commas are
// checked for all statements before the first call, question marks only when a statement's turn
// comes: "(LIB,A,x?y)" followed by "(LIB,B,z)" still journals "A(7,x,y);" and then answers "".
const std::vector<CallCase>& callCases() {
  static const std::vector<CallCase> cases = {
      {"one statement", "{&Z&call(LIB,GetName,1001?zh)}", "GetName(7,1001,zh)",
       "GetName(7,1001,zh);"},
      {"two statements, the last one answers", "{&Z&call(LIB,Begin,a?b)};{&Z&call(LIB,End,c?d)}",
       "End(7,c,d)", "Begin(7,a,b);End(7,c,d);"},
      {"the call text runs to the last parenthesis", "{&Z&call(LIB,Fmt,f(x)?y)}", "Fmt(7,f(x),y)",
       "Fmt(7,f(x),y);"},
      // "取变量值(1)": a variable reference reaches the routine as written.
      {"nothing is substituted", "{&Z&call(LIB,GetName,\xc8\xa1\xb1\xe4\xc1\xbf\xd6\xb5(1)?zh)}",
       "GetName(7,\xc8\xa1\xb1\xe4\xc1\xbf\xd6\xb5(1),zh)",
       "GetName(7,\xc8\xa1\xb1\xe4\xc1\xbf\xd6\xb5(1),zh);"},
      {"spaces around the question mark belong to the arguments", "{&Z&call(LIB,GetName,a ? b)}",
       "GetName(7,a , b)", "GetName(7,a , b);"},
      {"empty arguments", "{&Z&call(LIB,GetName,?)}", "GetName(7,,)", "GetName(7,,);"},
      {"the bytes before the parenthesis are not looked at", "{&Z&anything(LIB,GetName,a?b)}",
       "GetName(7,a,b)", "GetName(7,a,b);"},
      {"a lower-case kind letter", "{&Z&x(LIB,GetName,a?b)};{&z&call(LIB,End,c?d)}", "End(7,c,d)",
       "GetName(7,a,b);End(7,c,d);"},
      {"a null answer from the last routine", "{&Z&call(LIB,NullAnswer,a?b)}", std::nullopt,
       "NullAnswer(7,a,b);"},
      {"a null answer from an earlier routine",
       "{&Z&call(LIB,NullAnswer,a?b)};{&Z&call(LIB,GetName,c?d)}", "GetName(7,c,d)",
       "NullAnswer(7,a,b);GetName(7,c,d);"},
      {"the same library, two entries, each bound for its own call",
       "{&Z&call(LIB,A,1?2)};{&Z&call(LIB,B,3?4)};{&Z&call(LIB,A,5?6)}", "A(7,5,6)",
       "A(7,1,2);B(7,3,4);A(7,5,6);"},

      {"two pieces at the comma", "{&Z&call(LIB,GetName)}", "", ""},
      {"four pieces at the comma", "{&Z&call(LIB,GetName,a?b,c)}", "", ""},
      {"a malformed later statement stops every routine",
       "{&Z&call(LIB,GetName,a?b)};{&Z&call(LIB,GetName)}", "", ""},
      {"no parentheses", "{&Z&call}", "", ""},
      {"one piece at the question mark", "{&Z&call(LIB,A,x?y)};{&Z&call(LIB,B,z)}", "",
       "A(7,x,y);"},
      {"three pieces at the question mark", "{&Z&call(LIB,GetName,a?b?c)}", "", ""},
      {"the leading space belongs to the entry name", "{&Z&call(LIB, GetName,a?b)}", "", ""},
      {"no such entry", "{&Z&call(LIB,NoSuchEntry,a?b)}", "", ""},
      {"no such entry after a routine ran",
       "{&Z&call(LIB,GetName,a?b)};{&Z&call(LIB,NoSuchEntry,c?d)};{&Z&call(LIB,End,e?f)}", "",
       "GetName(7,a,b);"},
      {"no such library file", "{&Z&call(/nonexistent/libnothing.so,GetName,a?b)}", "", ""},
      {"an empty library file name", "{&Z&call(,GetName,a?b)}", "", ""},
      {"a file that is no library", "{&Z&call(/etc/passwd,GetName,a?b)}", "", ""},

      {"no Call statement", "{&R&select 1};{&U&t.f&1&id=1}", "", ""},
      {"no marker at all", "call(LIB,GetName,a?b)", "", ""},
      {"the empty command", "", "", ""},
      {"a first statement without its closing brace", "{&Z&call(LIB,GetName,a?b)} ", "", ""},
      {"a later statement without its braces ends the list there",
       "{&Z&call(LIB,A,a?b)};&Z&call(LIB,B,c?d)};{&Z&call(LIB,End,e?f)}", "A(7,a,b)", "A(7,a,b);"},
  };
  return cases;
}

TEST_F(CallStatementsTest, CallsTheNamedRoutinesAndAnswersTheLastOne) {
  for (const CallCase& c : callCases()) {
    SCOPED_TRACE(c.what);
    // Keeps a statement list left by one case from reaching the next.
    resetLibraryState();
    EXPECT_EQ(runCallStatements(7, withRoutines(c.command)), c.result);
    // Taken even where no call is expected, so a stray call fails its own case and not the
    // following one.
    EXPECT_EQ(journal_.take(), withRoutines(c.calls));
  }
}

TEST_F(CallStatementsTest, PassesTheConnectionAsItIs) {
  // Zero, a negative number and the largest 32-bit value show that no range check or conversion
  // comes between caller and routine.
  for (ConnectionHandle connection : {0, -1, 2147483647}) {
    const std::string number = std::to_string(connection);
    EXPECT_EQ(runCallStatements(connection, withRoutines("{&Z&call(LIB,GetName,a?b)}")),
              "GetName(" + number + ",a,b)");
    EXPECT_EQ(libraryState().connection, connection);
  }
}

// The list is emptied as soon as one routine has run, even if a later statement fails, and stays
// whole if none ran.
TEST_F(CallStatementsTest, EmptiesTheStatementListOnceARoutineRan) {
  struct ListCase {
    const char* command;
    std::size_t statementsLeft;
  };
  const ListCase cases[] = {
      {"{&Z&call(LIB,A,a?b)};{&Z&call(LIB,B,c?d)}", 0},
      {"{&Z&call(LIB,A,a?b)};{&Z&call(LIB,B,c)}", 0},  // stopped after A ran
      {"{&Z&call(LIB,A,a?b)};{&Z&call(LIB,B)}", 2},    // stopped before any routine
      {"{&Z&call(LIB,A,a)};{&Z&call(LIB,B,c?d)}", 2},  // stopped at the first routine
      {"{&Z&call(LIB,Missing,a?b)};{&Z&call(LIB,B,c?d)}", 2},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.command);
    // No reset between cases: the last three each leave 2 statements, not 2, 4 and 6, so every
    // command replaces the old list.
    runCallStatements(7, withRoutines(c.command));
    EXPECT_EQ(libraryState().callStatements.size(), c.statementsLeft);
  }
}

TEST_F(CallStatementsTest, RoutineLibrariesKeepTheirStateBetweenCommands) {
  const std::string count = withRoutines("{&Z&call(LIB,CountCalls,?)}");
  const std::optional<std::string> first = runCallStatements(7, count);
  ASSERT_TRUE(first.has_value());
  // Other tests may have raised the counter already, so only differences from this first answer
  // are checked.
  const int before = std::stoi(*first);
  EXPECT_EQ(runCallStatements(7, count), std::to_string(before + 1));
  // The doubled command counts to before + 2 and then before + 3, and the last answer is the one
  // returned.
  EXPECT_EQ(runCallStatements(7, count + ";" + count), std::to_string(before + 3));
}

// The text between the first opening and the last closing parenthesis is cut at commas, then the
// third piece at its question mark. Spaces stay with their piece, as does the inner "(1)".
TEST(CallRecordTest, TakesAStatementApartWithoutTrimming) {
  const std::optional<CallRecord> record =
      takeCallStatementApart("{&Z&call( lib.so , Entry ,x(1) ? y)}");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->libraryFile, " lib.so ");
  EXPECT_EQ(record->entryName, " Entry ");
  EXPECT_EQ(record->argumentText, "x(1) ? y");
  const std::optional<CallArguments> arguments = splitCallArguments(record->argumentText);
  ASSERT_TRUE(arguments.has_value());
  EXPECT_EQ(arguments->first, "x(1) ");
  EXPECT_EQ(arguments->second, " y");

  // Both parentheses are present but the closing one comes first, so there is no text between them
  // to cut.
  EXPECT_FALSE(takeCallStatementApart("{&Z&call)lib,entry,a?b(}").has_value());
  // Empty text has no question mark and gives no pair, unlike "?", which gives two empty
  // arguments.
  EXPECT_FALSE(splitCallArguments("").has_value());
}

}  // namespace
}  // namespace cmdsql
