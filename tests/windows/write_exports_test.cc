// The write side through the exports of cmdsql.dll on a Windows host: write commands collected,
// the inserts executed, update commands run, each read back from the server.  The connection
// handle is the host's MYSQL pointer of libmariadb.dll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gbk.h"
#include "support/library.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class WriteExports : public testing::Test {
 protected:
  static void SetUpTestSuite() { school = new School("windows_write"); }
  static void TearDownTestSuite() { delete school; }
  void SetUp() override {
    lib.loadWindow();
    school->admin().exec(
        gbk("drop table if exists 人员; create table 人员 (编号 int primary key, 姓名 "
            "varchar(20), 年龄 int, 爱好 varchar(20))"));
  }

  int32_t write(const std::string& utf8Command, const std::string& utf8Value = "") {
    return lib.write(school->connection(), gbk(utf8Command).c_str(), gbk(utf8Value).c_str());
  }
  int32_t update(const std::string& utf8Command, const std::string& utf8Value = "") {
    return lib.update(school->connection(), gbk(utf8Command).c_str(), gbk(utf8Value).c_str());
  }
  Rows people() {
    Rows rows = school->admin().rows(gbk("select 编号, 姓名, 年龄, 爱好 from 人员 order by 编号"));
    for (auto& row : rows) {
      for (auto& value : row) value = utf8(value);
    }
    return rows;
  }

  static School* school;
  Library lib;
};
School* WriteExports::school = nullptr;

TEST_F(WriteExports, CollectsWritesAndInsertsOneRowPerTable) {
  // "運動" holds the byte 0x5C in its second character, a quote must stay inside its literal.
  ASSERT_EQ(write("{&I&人员.编号&1};{&I&人员.姓名&\"张\"#\"三\"};{&I&人员.年龄&20}"), 1);
  ASSERT_EQ(write("{&I&人员.爱好&運動'}"), 1);
  EXPECT_TRUE(people().empty()) << "nothing is written before the inserts run";
  EXPECT_EQ(lib.executeInserts(school->connection()), 1);
  EXPECT_EQ(people(), (Rows{{"1", "张三", "20", "運動'"}}));
  EXPECT_EQ(lib.executeInserts(school->connection()), 1) << "the buffer was emptied";
  EXPECT_EQ(people().size(), 1u);
}

TEST_F(WriteExports, TheHostsValueStandsForEveryStatement) {
  ASSERT_EQ(write("{&I&人员.编号&1};{&I&人员.年龄&2}", "42"), 1);
  EXPECT_EQ(lib.executeInserts(school->connection()), 1);
  EXPECT_EQ(people(), (Rows{{"42", "NULL", "42", "NULL"}}));
}

TEST_F(WriteExports, AFailedInsertIsReportedAndStillEmptiesTheBuffer) {
  ASSERT_EQ(write("{&I&人员.编号&1}"), 1);
  ASSERT_EQ(lib.executeInserts(school->connection()), 1);
  ASSERT_EQ(write("{&I&人员.编号&1}"), 1);  // the same key again
  EXPECT_EQ(lib.executeInserts(school->connection()), 0);
  EXPECT_EQ(lib.executeInserts(school->connection()), 1);
}

TEST_F(WriteExports, UpdatesWithValuesFunctionsAndVariables) {
  school->admin().exec(gbk("insert into 人员 values (7, '旧', 1, ''), (8, '别人', 2, '')"));
  lib.setVariables("7");
  EXPECT_EQ(update("{&U&人员.姓名&李&编号=取变量值(1)};{&U&人员.年龄&数学_绝对值(-30)&编号=7}"), 1);
  EXPECT_EQ(update("{&U&人员.爱好&運動'&编号=8}"), 1);
  EXPECT_EQ(people(), (Rows{{"7", "李", "30", ""}, {"8", "别人", "2", "運動'"}}));
  EXPECT_EQ(update("{&U&人员.姓名&李&无此列=7}"), 0) << "the server refuses the condition";
}

}  // namespace
}  // namespace cmdsql::test
