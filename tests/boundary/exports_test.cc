// The exports as a host reaches them: libcmdsql.so loaded with dlopen, each export found by its
// GBK name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmdsql/mysql_support.h"

#include "support/library.h"

namespace cmdsql::test {
namespace {

TEST(Exports, OnlyTheExportsAreVisible) {
  Library lib;
  void* handle = dlopen(CMDSQL_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  for (const char* hidden :
       {"cmdsql_read", "_ZN6cmdsql12libraryStateEv",
        "_ZN6cmdsql8findTextESt17basic_string_viewIcSt11char_traitsIcEES3_lb"}) {
    EXPECT_EQ(dlsym(handle, hidden), nullptr) << hidden;
  }
  dlclose(handle);
}

TEST(Exports, VariablesReplaceTheWholeList) {
  Library lib;
  EXPECT_EQ(lib.setVariables("a,b,c"), 3);
  EXPECT_EQ(lib.setVariables("x"), 1);
  EXPECT_EQ(lib.setVariables(nullptr), 0);
  EXPECT_EQ(lib.setVariables(""), 0);
  EXPECT_EQ(lib.setVariables(" a , b"), 2);
}

TEST(Exports, RecordSetZeroIsRefused) {
  Library lib;
  EXPECT_EQ(lib.setRecord(0), 0);
  EXPECT_EQ(lib.setRecord(7), 1);
  EXPECT_EQ(lib.setRecord(0), 0);
}

TEST(Exports, WindowLoadsOnceAndDestroyingAnUnloadedOneDoesNothing) {
  Library lib;
  lib.destroyWindow();
  lib.loadWindow();
  lib.loadWindow();
  lib.destroyWindow();
  lib.destroyWindow();
}

TEST(Exports, NullCommandsAreTheEmptyCommand) {
  Library lib;
  const char* read = lib.read(nullptr, 1);
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read, "");
  EXPECT_STREQ(lib.read(nullptr, 0), "");
  int32_t length = 99;
  const char* photo = lib.readPhoto(nullptr, 1, &length);
  ASSERT_NE(photo, nullptr);  // no Read statement: the empty block
  int32_t head[2];
  std::memcpy(head, photo - 8, 8);
  EXPECT_EQ(head[0], 1);
  EXPECT_EQ(head[1], 0);
  EXPECT_EQ(length, 99);
  EXPECT_EQ(lib.write(1, nullptr, nullptr), 0);
  EXPECT_EQ(lib.update(1, nullptr, nullptr), 0);
  const char* call = lib.call(1, nullptr);
  ASSERT_NE(call, nullptr);
  EXPECT_STREQ(call, "");
  EXPECT_EQ(lib.executeInserts(0), 1);  // an empty buffer: nothing fails
}

TEST(Exports, KeptReadResultOutlivesOtherExports) {
  Library lib;
  std::string command = "hello world";
  const char* first = lib.read(command.c_str(), 1);
  ASSERT_NE(first, nullptr);
  command.assign(command.size(), 'x');  // the host's string is copied, never kept
  lib.setVariables("a,b");
  lib.setRecord(3);
  lib.loadWindow();
  int32_t length = 0;
  lib.readPhoto("{&R&select 1}", 0, &length);
  lib.call(0, "{&Z&x(a,b,c?d)}");
  EXPECT_STREQ(first, "hello world");
  const char* second = lib.read("again", 1);
  EXPECT_STREQ(second, "again");
}

// The reason of the last call: given by a failure, kept while it is read, emptied by a call that
// succeeds; the same text the support component gives.
TEST(Exports, LastReasonTellsWhyTheLastCallFailed) {
  Library lib;
  ASSERT_EQ(lib.setRecord(0), 0);
  const std::string reason = lib.lastReason();
  EXPECT_NE(reason, "");
  EXPECT_EQ(lib.lastReason(), reason) << "reading it changes nothing";
  EXPECT_EQ(reason, cmdsql_mysql_last_reason());
  ASSERT_EQ(lib.setVariables("a"), 1);
  EXPECT_STREQ(lib.lastReason(), "");
  EXPECT_STREQ(cmdsql_mysql_last_reason(), "");
}

// What a call skipped follows the reason's NUL as warnings, the list closed by an empty text.
TEST(Exports, WarningsFollowTheReason) {
  Library lib;
  ASSERT_EQ(lib.update(1, "{&U&t.a&1}", ""), 1);  // of the wrong shape: skipped, nothing failed
  const char* reason = lib.lastReason();
  std::vector<std::string> warnings;
  for (const char* w = reason + std::strlen(reason) + 1; *w != '\0'; w += std::strlen(w) + 1) {
    warnings.emplace_back(w);
  }
  ASSERT_EQ(warnings.size(), 1u) << reason;
  EXPECT_NE(warnings[0].find("{&U&t.a&1}"), std::string::npos) << warnings[0];
  ASSERT_EQ(lib.setVariables("a"), 1);
  reason = lib.lastReason();
  EXPECT_STREQ(reason, "");
  EXPECT_EQ(reason[1], '\0') << "no warnings after a call without any";
}

TEST(Exports, ReloadingStartsAFreshState) {
  Library lib;
  lib.read("first", 1);
  lib.reload();
  EXPECT_STREQ(lib.read("{&U&t.a&1&x=1}", 1), "");
}

}  // namespace
}  // namespace cmdsql::test
