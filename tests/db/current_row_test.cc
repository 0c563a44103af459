// The current record on both hosts: one table of cursor moves, each read through a field
// reference (取字段值) of the record set the host set.  A Linux host moves its record set with the
// support component (a set stands on its first row, cmdsql_mysql_next_row steps on); a Windows
// host with the C API of its MySQL DLL (mysql_fetch_row, mysql_data_seek, mysql_row_seek).  The
// row read must be the one the host's cursor stands on, the same on both, and the library must
// leave the host's cursor and current row as they were.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <mysql.h>
#endif

#include <string>
#include <vector>

#include "cmdsql/mysql_support.h"
#include "support/gbk.h"
#include "support/library.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

struct Case {
  // The Windows host's moves after mysql_store_result: "f" fetches a row, "sN" is
  // mysql_data_seek(N), "tN" mysql_row_seek to where the cursor stood before row N.
  std::vector<std::string> windowsMoves;
  // The same place for a Linux host: the steps of cmdsql_mysql_next_row after the query.
  int linuxSteps;
  const char* name;  // the row read there (UTF-8)
};

// Without a current row the field reference stays as it is written.
const char* const kNoRow = "取字段值(姓名)";

// The rows are 2001 张三, 2002 李四, 2003 王五.
const Case kCases[] = {
    {{}, 0, "张三"},
    {{"f"}, 0, "张三"},
    {{"f", "f"}, 1, "李四"},
    {{"f", "f", "f"}, 2, "王五"},
    {{"f", "f", "f", "f"}, 3, kNoRow},  // fetched past the end
    {{"s1"}, 1, "李四"},                // put before the second row, nothing fetched
    {{"s1", "f"}, 1, "李四"},
    {{"s1", "f", "f"}, 2, "王五"},
    {{"s2"}, 2, "王五"},
    {{"s3"}, 3, kNoRow},  // put after the last row
    {{"f", "f", "f", "s0"}, 0, "张三"},
    {{"f", "f", "f", "f", "s1"}, 1, "李四"},
    {{"f", "t2"}, 2, "王五"},
    {{"f", "f", "f", "t1"}, 1, "李四"},
    {{"f", "f", "f", "t1", "f"}, 1, "李四"},
    {{"t1", "f", "f"}, 2, "王五"},
};

class CurrentRow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    school = new School("current_row");
    school->admin().exec(gbk("insert into 学生 (学号, 姓名) values ('2003', '王五')"));
  }
  static void TearDownTestSuite() { delete school; }

  std::string currentName() {
    const char* answer =
        lib.read(gbk("{&R&select '取字段值(姓名)'}").c_str(), school->connection());
    return answer == nullptr ? "(null)" : utf8(answer);
  }

  static School* school;
  Library lib;
};
School* CurrentRow::school = nullptr;

const char* const kQuery = "select 学号, 姓名 from 学生 order by 学号";

#if defined(_WIN32)

TEST_F(CurrentRow, IsTheRowTheHostsCursorStandsOn) {
  MYSQL* mysql = reinterpret_cast<MYSQL*>(static_cast<intptr_t>(school->connection()));
  for (const Case& c : kCases) {
    std::string moves;
    for (const std::string& move : c.windowsMoves) moves += move + " ";
    SCOPED_TRACE("moves: " + moves);
    ASSERT_EQ(mysql_query(mysql, gbk(kQuery).c_str()), 0);
    MYSQL_RES* result = mysql_store_result(mysql);
    ASSERT_NE(result, nullptr);
    std::vector<MYSQL_ROW_OFFSET> before;
    for (int row = 0; row < 4; ++row) {
      mysql_data_seek(result, row);
      before.push_back(mysql_row_tell(result));
    }
    mysql_data_seek(result, 0);
    for (const std::string& move : c.windowsMoves) {
      const int n = move.size() > 1 ? std::stoi(move.substr(1)) : 0;
      if (move[0] == 'f') mysql_fetch_row(result);
      if (move[0] == 's') mysql_data_seek(result, n);
      if (move[0] == 't') mysql_row_seek(result, before[n]);
    }
    ASSERT_EQ(lib.setRecord(static_cast<int32_t>(reinterpret_cast<intptr_t>(result))), 1);
    const MYSQL_ROW_OFFSET cursor = mysql_row_tell(result);
    const bool fetched = mysql_fetch_lengths(result) != nullptr;
    EXPECT_EQ(currentName(), c.name);
    EXPECT_EQ(currentName(), c.name) << "read a second time";
    EXPECT_EQ(mysql_row_tell(result), cursor) << "the library moved the host's cursor";
    EXPECT_EQ(mysql_fetch_lengths(result) != nullptr, fetched)
        << "the library changed whether the host has a current row";
    mysql_free_result(result);
  }
}

#else

TEST_F(CurrentRow, IsTheRowTheHostsCursorStandsOn) {
  for (const Case& c : kCases) {
    SCOPED_TRACE("steps: " + std::to_string(c.linuxSteps));
    const int32_t recordSet = cmdsql_mysql_query(school->connection(), gbk(kQuery).c_str());
    ASSERT_NE(recordSet, 0);
    for (int i = 0; i < c.linuxSteps; ++i) cmdsql_mysql_next_row(recordSet);
    ASSERT_EQ(lib.setRecord(recordSet), 1);
    EXPECT_EQ(currentName(), c.name);
    EXPECT_EQ(currentName(), c.name) << "read a second time";
    cmdsql_mysql_free(recordSet);
  }
}

#endif

}  // namespace
}  // namespace cmdsql::test
