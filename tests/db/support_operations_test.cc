// The library's database operations on a real server, and the replaceable table behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/mysql.h"
#include "db/operations.h"
#include "support/gbk.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

// executeStatement leaves its result waiting on the connection; storeResult turns it into a handle
// of its own, which the field reads use without naming the connection.
TEST(SupportOperations, ReadAndEscapeOnTheHostsConnection) {
  School school("support_operations");
  ConnectionHandle c = school.connection();
  ASSERT_TRUE(db::executeStatement(c, gbk("select 姓名, 照片 from 学生 where 学号 = '2001'")));
  RecordSetHandle rs = db::storeResult(c);
  ASSERT_NE(rs, 0);
  // Starts non-empty so that a read that never wrote its output would show.
  std::string out = "stale";
  EXPECT_TRUE(db::readFieldText(rs, 0, out));
  EXPECT_EQ(out, gbk("张三"));
  EXPECT_TRUE(db::readFieldText(rs, gbk("姓名"), out));
  EXPECT_EQ(out, gbk("张三"));
  EXPECT_TRUE(db::readFieldBytes(rs, 1, out));
  EXPECT_EQ(out, photoBytes());
  // The select has columns 0 and 1, so 2 is the first index past the end.
  EXPECT_FALSE(db::readFieldText(rs, 2, out));
  EXPECT_EQ(out, "");  // a failed read leaves the output empty
  db::freeResult(rs);
  EXPECT_FALSE(db::readFieldText(rs, 0, out));

  EXPECT_FALSE(db::executeStatement(c, "select * from nowhere"));
  EXPECT_EQ(db::storeResult(c), 0);
  // The second byte of 縗 is 0x5C, the backslash's own code: the character must pass whole, and
  // just the quote gains a backslash.
  EXPECT_EQ(db::escapeText(c, gbk("縗'")), gbk("縗\\'"));
  EXPECT_EQ(db::escapeText(0, "a'b"), std::nullopt);
}

// A recorder around the real operations, as tests of the executors use it.
std::vector<std::string> calls;
// The lambdas below capture nothing, so they reach the originals through this variable; it must be
// filled before the recorder is installed.
db::Operations real;

TEST(SupportOperations, ATableInstalledInFrontSeesEveryCallAndCanPassItOn) {
  School school("support_operations");
  real = db::defaultOperations();
  // Starting from a copy keeps the operations that are not replaced working as before.
  db::Operations recorder = real;
  recorder.beginStatement = [](ConnectionHandle c) {
    calls.push_back("begin");
    real.beginStatement(c);
  };
  recorder.executeStatement = [](ConnectionHandle c, std::string_view sql) {
    calls.push_back(std::string(sql));
    return real.executeStatement(c, sql);
  };
  recorder.endBatch = [](ConnectionHandle c) {
    calls.push_back("end");
    real.endBatch(c);
  };
  db::setOperations(recorder);
  db::beginStatement(school.connection());
  const std::string update = gbk("update 成绩 set 分数 = 分数");
  EXPECT_TRUE(db::executeStatement(school.connection(), update));
  db::endBatch(school.connection());
  // The table outlives the test, so the default one is put back; otherwise the next begin would
  // add a fourth entry to calls.
  db::setOperations(db::defaultOperations());
  db::beginStatement(school.connection());  // no longer recorded
  EXPECT_EQ(calls, (std::vector<std::string>{"begin", update, "end"}));
}

}  // namespace
}  // namespace cmdsql::test
