// The server's warnings of each statement a command sent, kept with the call's own warnings when
// CMDSQL_SERVER_WARNINGS asks for them; off, nothing is asked and nothing more is sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmdsql/mysql_support.h"
#include "support/gbk.h"
#include "support/library.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

// The warnings after the reason's NUL, as UTF-8.
std::vector<std::string> warningsOf(const char* reason) {
  std::vector<std::string> warnings;
  for (const char* w = reason + std::strlen(reason) + 1; *w != '\0'; w += std::strlen(w) + 1) {
    warnings.push_back(utf8(w));
  }
  return warnings;
}

class ServerWarnings : public testing::Test {
 protected:
  void SetUp() override { lib.loadWindow(); }
  void TearDown() override {
    unsetenv("CMDSQL_SERVER_WARNINGS");
    unsetenv("CMDSQL_TRACE");
    lib.destroyWindow();
  }
  School school{"server_warnings"};
  Library lib;
};

// Two statements that each warn: each warning is kept after those of the statement before it,
// and the statements did what they say.  Updates (no result set) and the queries of a read (the
// embedded one first), whose warnings the server gives once their rows are read.
TEST_F(ServerWarnings, EachStatementOfACommandGivesItsOwn) {
  setenv("CMDSQL_SERVER_WARNINGS", "1", 1);
  school.admin().exec(
      gbk("create table 价格 (编号 int, 价 decimal(5,1)); "
          "insert into 价格 values (1, 0), (2, 0)"));
  const std::string update = gbk("{&U&价格.价&1.25&编号=1};{&U&价格.价&2.25&编号=2}");
  ASSERT_EQ(lib.update(school.connection(), update.c_str(), ""), 1) << lib.lastReason();
  EXPECT_STREQ(lib.lastReason(), "");
  EXPECT_EQ(
      warningsOf(lib.lastReason()),
      (std::vector<std::string>{"Note (Code 1265): Data truncated for column '价' at row 1",
                                "Note (Code 1265): Data truncated for column '价' at row 2"}));
  EXPECT_EQ(warningsOf(cmdsql_mysql_last_reason()), warningsOf(lib.lastReason()));
  EXPECT_EQ(school.admin().value(gbk("select group_concat(价 order by 编号) from 价格")),
            "1.3,2.3");

  const std::string read =
      gbk("{&R&select cast('3z' as signed) + {&R&select cast('2y' as signed)}}");
  EXPECT_EQ(std::string(lib.read(read.c_str(), school.connection())), "5");
  EXPECT_EQ(
      warningsOf(lib.lastReason()),
      (std::vector<std::string>{"Warning (Code 1292): Truncated incorrect INTEGER value: '2y'",
                                "Warning (Code 1292): Truncated incorrect INTEGER value: '3z'"}));
}

// Off (unset, or any value but 1), the same command asks nothing more: the trace shows only the
// statements of the command.
TEST_F(ServerWarnings, OffNothingMoreIsSent) {
  const std::string trace = testing::TempDir() + "server_warnings.trace";
  std::remove(trace.c_str());
  setenv("CMDSQL_TRACE", trace.c_str(), 1);
  lib.reload();  // the trace setting is read afresh
  lib.loadWindow();
  const std::string command = gbk("{&R&select cast('3z' as signed)}");
  for (const char* setting : {"", "0", "yes"}) {
    setenv("CMDSQL_SERVER_WARNINGS", setting, 1);
    EXPECT_EQ(std::string(lib.read(command.c_str(), school.connection())), "3");
    EXPECT_EQ(warningsOf(lib.lastReason()), std::vector<std::string>{}) << setting;
  }
  std::ifstream in(trace);
  const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("cast('3z' as signed)"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("SHOW WARNINGS"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("warning"), std::string::npos) << lines;
}

}  // namespace
}  // namespace cmdsql::test
