// cmdsql.dll as a Windows host binds it: LoadLibraryA, then every export by its GBK name and by
// its ordinal, both giving the same entry; nothing answers to the ordinals around them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cmdsql/cmdsql.h"

namespace cmdsql::test {
namespace {

struct Export {
  int ordinal;
  const char* name;
};

// The list of the header; its ordinals follow the byte order of the names.
constexpr Export kExports[] = {
#define CMDSQL_TEST_EXPORT(ordinal, NAME, function, member, kind, result, parameters) \
  {ordinal, CMDSQL_EXPORT_##NAME},
    CMDSQL_EXPORT_LIST(CMDSQL_TEST_EXPORT)
#undef CMDSQL_TEST_EXPORT
};
constexpr int kCount = sizeof kExports / sizeof kExports[0];

class ExportTableTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(module_, nullptr) << "LoadLibraryA failed: " << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  FARPROC byOrdinal(int ordinal) {
    return GetProcAddress(module_, MAKEINTRESOURCEA(static_cast<WORD>(ordinal)));
  }

  HMODULE module_ = LoadLibraryA(CMDSQL_LIBRARY_PATH);
};

TEST_F(ExportTableTest, EveryExportByNameAndByOrdinal) {
  for (const Export& e : kExports) {
    SCOPED_TRACE(e.ordinal);
    FARPROC named = GetProcAddress(module_, e.name);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named, byOrdinal(e.ordinal));
  }
  EXPECT_EQ(byOrdinal(kCount + 1), nullptr);
  // The decorated and the plain C names of the functions are not exported.
  for (const char* hidden : {"cmdsql_read", "_cmdsql_read@8", "cmdsql_read@8", "DLL_"}) {
    EXPECT_EQ(GetProcAddress(module_, hidden), nullptr) << hidden;
  }
}

// Calls through the ordinals with the __stdcall types of the public header: the callee removes
// its arguments, so a wrong convention would leave the stack unbalanced and the values wrong.
TEST_F(ExportTableTest, ExportsCalledByOrdinalFollowStdcall) {
  auto setVariables =
      reinterpret_cast<cmdsql_set_variables_fn>(reinterpret_cast<void (*)()>(byOrdinal(3)));
  auto setRecord =
      reinterpret_cast<cmdsql_set_record_fn>(reinterpret_cast<void (*)()>(byOrdinal(4)));
  ASSERT_NE(setVariables, nullptr);
  ASSERT_NE(setRecord, nullptr);
  for (int round = 0; round < 1000; ++round) {
    ASSERT_EQ(setVariables("a,b,c"), 3);
    ASSERT_EQ(setRecord(0), 0);
  }
  EXPECT_EQ(setVariables("x"), 1);
}

// The reason of a failed call, read through ordinal 11 as a host without the support component
// of Linux reads it; a call that succeeds empties it.
TEST_F(ExportTableTest, LastReasonTellsWhyACallFailed) {
  auto setRecord =
      reinterpret_cast<cmdsql_set_record_fn>(reinterpret_cast<void (*)()>(byOrdinal(4)));
  auto lastReason =
      reinterpret_cast<cmdsql_last_reason_fn>(reinterpret_cast<void (*)()>(byOrdinal(11)));
  ASSERT_NE(setRecord, nullptr);
  ASSERT_NE(lastReason, nullptr);
  ASSERT_EQ(setRecord(0), 0);
  EXPECT_STRNE(lastReason(), "");
  EXPECT_STREQ(lastReason(), lastReason()) << "reading the reason changes nothing";
  ASSERT_EQ(setRecord(5), 1);
  EXPECT_STREQ(lastReason(), "");
}

}  // namespace
}  // namespace cmdsql::test
