// DLL_执行DLL命令处理 as a host reaches it: libcmdsql.so loaded with dlopen, Call statements naming
// the entries of a test routine library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/gbk.h"
#include "support/library.h"

namespace cmdsql::test {
namespace {

const std::string kRoutines = CMDSQL_TEST_ROUTINES_FILE;

// `text` with "LIB" replaced by the path of the test routine library.
std::string withRoutines(std::string_view text) {
  std::string result(text);
  for (std::size_t at = result.find("LIB"); at != std::string::npos;
       at = result.find("LIB", at + kRoutines.size())) {
    result.replace(at, 3, kRoutines);
  }
  return result;
}

class CallExportTest : public testing::Test {
 protected:
  void SetUp() override { journal(); }

  // The text the export answers for `command`; "(null)" for a null pointer.
  std::string call(int32_t connection, std::string_view command) {
    const char* answer = lib_.call(connection, withRoutines(command).c_str());
    return answer == nullptr ? "(null)" : answer;
  }
  // The routine calls since the last look, read through the export as well.
  std::string journal() { return call(0, "{&Z&call(LIB,Journal,?)}"); }

  Library lib_;
};

TEST_F(CallExportTest, RunsTheCallStatementsOfACommand) {
  struct Case {
    const char* command;
    std::string answer;
    std::string calls;
  };
  const Case cases[] = {
      {"{&Z&call(LIB,GetName,1001?zh)}", "GetName(7,1001,zh)", "GetName(7,1001,zh);"},
      {"{&Z&call(LIB,Begin,a?b)};{&Z&call(LIB,End,c?d)}", "End(7,c,d)", "Begin(7,a,b);End(7,c,d);"},
      {"{&Z&call(LIB,Fmt,f(x)?y)}", "Fmt(7,f(x),y)", "Fmt(7,f(x),y);"},
      {"{&Z&call(LIB,GetName,{name}?zh)}", "GetName(7,{name},zh)", "GetName(7,{name},zh);"},
      {"{&Z&call(LIB,GetName)}", "", ""},
      {"{&Z&call(LIB,A,x?y)};{&Z&call(LIB,B,z)}", "", "A(7,x,y);"},
      {"{&Z&call(LIB, GetName,a?b)}", "", ""},
      {"{&Z&call(LIB,NullAnswer,a?b)}", "(null)", "NullAnswer(7,a,b);"},
      {"{&Z&call(LIB,NullAnswer,a?b)};{&Z&call(LIB,End,c?d)}", "End(7,c,d)",
       "NullAnswer(7,a,b);End(7,c,d);"},
      {"{&Z&call(LIB,A,a?b)};{&Z&call(LIB,B,c?d)}", "B(7,c,d)", "A(7,a,b);B(7,c,d);"},
      {"{&Z&call(LIB,NoSuchEntry,a?b)}", "", ""},
      {"{&Z&call(LIB,A,a?b)};{&Z&call(LIB,NoSuchEntry,a?b)};{&Z&call(LIB,B,c?d)}", "", "A(7,a,b);"},
      {"{&Z&call(/nonexistent/libnothing.so,GetName,a?b)}", "", ""},
      {"{&Z&call(libno-such-routines.so,GetName,a?b)}", "", ""},
      {"{&R&select 1}", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(call(7, c.command), c.answer);
    EXPECT_EQ(journal(), c.calls);
  }
}

TEST_F(CallExportTest, PassesChineseTextsAsTheyAre) {
  EXPECT_EQ(call(7, gbk("{&Z&call(LIB,GetName,取变量值(1)?学生)}")),
            gbk("GetName(7,取变量值(1),学生)"));
}

TEST_F(CallExportTest, ConnectionZeroReachesTheRoutine) {
  EXPECT_EQ(call(0, "{&Z&call(LIB,GetName,a?b)}"), "GetName(0,a,b)");
}

TEST_F(CallExportTest, ANullCommandIsTheEmptyCommand) {
  const char* answer = lib_.call(7, nullptr);
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer, "");
}

// The test runs with the routine library's folder in LD_LIBRARY_PATH.  A library loaded
// already would be found by its name without any search, so this one starts without it.
TEST(CallExportSearchTest, FindsABareLibraryNameThroughTheUsualSearch) {
  Library lib;
  ASSERT_EQ(dlopen(kRoutines.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  const std::string command =
      std::string("{&Z&call(") + CMDSQL_TEST_ROUTINES_NAME + ",GetName,a?b)}";
  const char* answer = lib.call(5, command.c_str());
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer, "GetName(5,a,b)")
      << "the routine folder is expected in LD_LIBRARY_PATH, as ctest sets it";
}

// An empty element of the library's run path would be the current folder: a routine library
// named without a folder must never be taken from wherever the host happens to run.
TEST(CallExportSearchTest, NeverLooksInTheCurrentFolder) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("cmdsql-cwd-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(kRoutines, folder / "libcmdsql-here-routines.so");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  Library lib;
  const char* answer = lib.call(5, "{&Z&call(libcmdsql-here-routines.so,GetName,a?b)}");
  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer, "") << "a routine library was loaded from the current folder";
}

TEST_F(CallExportTest, TheAnswerIsACopyKeptUntilTheNextCall) {
  const char* kept = lib_.call(7, withRoutines("{&Z&call(LIB,GetName,a?b)}").c_str());
  ASSERT_NE(kept, nullptr);

  // The routine answers from its own memory; calling it again changes that memory, not the
  // answer the export keeps.  Other exports leave the answer alone too.
  void* routines = dlopen(kRoutines.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(routines, nullptr);
  using Entry = const char* (*)(int32_t, const char*, const char*);
  auto getName = reinterpret_cast<Entry>(dlsym(routines, "GetName"));
  ASSERT_NE(getName, nullptr);
  EXPECT_STREQ(getName(1, "x", "y"), "GetName(1,x,y)");
  dlclose(routines);
  EXPECT_EQ(lib_.setVariables("p,q"), 2);
  EXPECT_EQ(lib_.setRecord(3), 1);
  EXPECT_STREQ(kept, "GetName(7,a,b)");

  EXPECT_EQ(call(7, "{&Z&call(LIB,NullAnswer,a?b)}"), "(null)");
  EXPECT_EQ(call(7, "{&Z&call(LIB,End,c?d)}"), "End(7,c,d)");
}

TEST_F(CallExportTest, RoutineLibrariesStayLoadedUntilTheLibraryIsUnloaded) {
  const std::string count = "{&Z&call(LIB,CountCalls,?)}";
  EXPECT_EQ(call(1, count), "1");
  EXPECT_EQ(call(1, count), "2");
  EXPECT_EQ(call(1, count + ";" + count), "4");
  lib_.reload();
  EXPECT_EQ(dlopen(kRoutines.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the routine library outlived the library that loaded it";
  EXPECT_EQ(call(1, count), "1");
}

}  // namespace
}  // namespace cmdsql::test
