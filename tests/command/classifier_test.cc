/*
 * Runs commands through classifyCommand and compares what it leaves in the shared library state
 * with what is expected. Each call asks for one kind: accepted pieces between semicolons go to
 * that kind's list, while a true answer means the command is raw and fills no list. The state is
 * not reset between calls, so the tests also show that a call clears the statements an earlier one
 * left.
 */
#include "command/classifier.h"

#include <gtest/gtest.h>

#include "boundary/library_state.h"

namespace cmdsql {
namespace {

struct ClassifyCase {
  const char* command;
  CommandKind kind;
  StatementList expected;  // the list of the requested kind
  const char* raw;         // expected rawCommand
};

// The reference points into the live state, so its contents change with the next classifyCommand.
StatementList& listOf(CommandKind kind) {
  LibraryState& s = libraryState();
  switch (kind) {
    case CommandKind::Call:
      return s.callStatements;
    case CommandKind::Read:
      return s.readStatements;
    case CommandKind::Update:
      return s.updateStatements;
    case CommandKind::Insert:
      break;
  }
  return s.insertStatements;
}

TEST(Classifier, WorkedExamples) {
  // In the ring case the second piece ends in "x" instead of "}", so the scan stops there and the
  // well-formed third piece is not taken. A lower-case "{&r&" makes a command raw when it comes
  // first, but is accepted after a "{&R&" piece.
  const ClassifyCase cases[] = {
      {"{&R&select name from person where id=7}",
       CommandKind::Read,
       {"{&R&select name from person where id=7}"},
       ""},
      {"{&U&person.name&'Li'&id=7};{&U&person.age&30&id=7}",
       CommandKind::Update,
       {"{&U&person.name&'Li'&id=7}", "{&U&person.age&30&id=7}"},
       ""},
      {"{&I&person.name&Li};{&R&select 1}", CommandKind::Insert, {"{&I&person.name&Li}"}, ""},
      {"{&R&select 1};{&r&select 2}", CommandKind::Read, {"{&R&select 1}", "{&r&select 2}"}, ""},
      {"{&Z&ring(1)};{&Z&ring(2)}x;{&Z&ring(3)}", CommandKind::Call, {"{&Z&ring(1)}"}, ""},
      {"{&r&select 1}", CommandKind::Read, {}, "{&r&select 1}"},
      {"hello world", CommandKind::Update, {}, "hello world"},
      // Edge cases.
      {"{&U&t.a&1&x=1}", CommandKind::Read, {}, ""},
      {"{&R&select 1};", CommandKind::Read, {"{&R&select 1}"}, ""},
      {"{&R&select 1};;", CommandKind::Read, {"{&R&select 1}"}, ""},
      {"{&R&select 1};{& R&select 2}", CommandKind::Read, {"{&R&select 1}"}, ""},
      {" {&R&select 1}", CommandKind::Read, {" {&R&select 1}"}, ""},
      {"&R&select 1", CommandKind::Read, {"&R&select 1"}, ""},  // no "{": "&" from the start
      {"{&R&select 1};plain", CommandKind::Read, {"{&R&select 1}"}, ""},
      {"{&Z&a(1)} ;{&Z&b(2)}", CommandKind::Call, {}, ""},  // ends with a space: stops at once
      // Ends in 聖 (C2 7D), whose second byte is no "}".
      {"{&Z&a(1)\xc2\x7d;{&Z&b(2)}", CommandKind::Call, {}, ""},
      {"", CommandKind::Read, {}, ""},
  };
  for (const ClassifyCase& c : cases) {
    const bool raw = classifyCommand(c.command, c.kind);
    EXPECT_EQ(listOf(c.kind), c.expected) << c.command;
    EXPECT_EQ(raw ? std::string(c.command) : std::string(), c.raw) << c.command;
    EXPECT_TRUE(libraryState().rawCommand.empty()) << "no copy is kept: " << c.command;
    for (CommandKind other :
         {CommandKind::Call, CommandKind::Read, CommandKind::Update, CommandKind::Insert}) {
      // An earlier case may have filled these lists: after the two updates of the second case, the
      // insert case passes only if the update list is empty again.
      if (other != c.kind) {
        EXPECT_TRUE(listOf(other).empty()) << c.command;
      }
    }
  }
}

TEST(Classifier, RawCommandEmptiesEveryListAndLeavesTheBuffer) {
  libraryState().insertBuffer = {{"T", {{"a", "1"}}}};
  classifyCommand("{&R&select 1};{&R&select 2}", CommandKind::Read);
  // Proves the list was filled, so that finding it empty below is the work of the raw command.
  ASSERT_EQ(libraryState().readStatements.size(), 2u);
  EXPECT_TRUE(classifyCommand("hello", CommandKind::Read));
  EXPECT_TRUE(libraryState().readStatements.empty());
  EXPECT_EQ(libraryState().insertBuffer.size(), 1u);
}

}  // namespace
}  // namespace cmdsql
