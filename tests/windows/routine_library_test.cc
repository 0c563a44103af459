// A routine library with a Chinese file name, named in GBK by a Call statement as every text of a
// command is, loads whatever the system's ANSI code page is.  The program runs twice: on a
// Chinese system (code page 936) and on a Western one (1252); CMDSQL_TEST_ANSI_CODE_PAGE says
// which the run is meant to be, so that a run on the wrong one cannot pass unnoticed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/gbk.h"
#include "support/library.h"

namespace cmdsql::test {
namespace {

std::wstring wide(const std::string& utf8) {
  std::wstring out(utf8.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? n : 0);
  return out;
}

TEST(RoutineLibrary, AChineseFileNameLoadsOnAnyAnsiCodePage) {
  const char* expected = std::getenv("CMDSQL_TEST_ANSI_CODE_PAGE");
  ASSERT_NE(expected, nullptr) << "the run names the ANSI code page it is meant for";
  ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));

  const std::string name = "工具库.dll";  // UTF-8 here, GBK in the command
  ASSERT_TRUE(CopyFileW(wide(CMDSQL_TEST_ROUTINES_FILE).c_str(), wide(name).c_str(), FALSE));
  {
    Library lib;
    const char* answer = lib.call(7, gbk("{&Z&call(" + name + ",GetName,甲?乙)}").c_str());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(utf8(answer), "GetName(7,甲,乙)");
  }
  DeleteFileW(wide(name).c_str());
}

}  // namespace
}  // namespace cmdsql::test
