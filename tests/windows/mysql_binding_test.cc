// How cmdsql.dll reaches MySQL on a Windows host: through the C API of the MySQL DLL that the
// host loaded (libmariadb.dll here), found by name at run time, with the host's MYSQL and
// MYSQL_RES pointers as handles.
#include <windows.h>

#include <gtest/gtest.h>
#include <mysql.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "db/win32/mysql_api.h"
#include "support/gbk.h"
#include "support/library.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

// The library reads a field's type and character set through its own copy of the head of
// MYSQL_FIELD, which must be laid out as the connector's.
static_assert(offsetof(MYSQL_FIELD, type) == offsetof(db::MysqlFieldHead, type));
static_assert(offsetof(MYSQL_FIELD, charsetnr) == offsetof(db::MysqlFieldHead, charsetNumber));

int32_t handleOf(const void* pointer) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(pointer));
}

class MysqlBinding : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    school = new School("windows_binding");
    school->admin().exec(gbk("insert into 学生 (学号, 姓名) values ('2003', '王五')"));
  }
  static void TearDownTestSuite() { delete school; }
  void SetUp() override { SetEnvironmentVariableA("CMDSQL_MYSQL_DLL", nullptr); }
  void TearDown() override { SetEnvironmentVariableA("CMDSQL_MYSQL_DLL", nullptr); }

  std::string read(const std::string& utf8Command) {
    const char* answer = lib.read(gbk(utf8Command).c_str(), school->connection());
    return answer == nullptr ? "(null)" : utf8(answer);
  }

  // The reason of the last call, read as a host reads it (cmdsql_last_reason).
  void expectReason(const std::string& expected) {
    const char* reason = lib.lastReason();
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(utf8(reason), expected);
  }

  // A record set of the host's own, made the current record.
  MYSQL_RES* hostRecordSet(const std::string& utf8Query) {
    MYSQL* mysql = reinterpret_cast<MYSQL*>(static_cast<intptr_t>(school->connection()));
    if (mysql_query(mysql, gbk(utf8Query).c_str()) != 0) return nullptr;
    MYSQL_RES* result = mysql_store_result(mysql);
    if (result != nullptr) lib.setRecord(handleOf(result));
    return result;
  }

  // The name field of the current record, read without moving the host's cursor.
  std::string currentName(MYSQL_RES* result) {
    const MYSQL_ROW_OFFSET cursor = mysql_row_tell(result);
    std::string name = read("{&R&select '取字段值(姓名)'}");
    EXPECT_EQ(mysql_row_tell(result), cursor) << "the library moved the host's cursor";
    return name;
  }

  static School* school;
  Library lib;
};
School* MysqlBinding::school = nullptr;

// The host's own record set: its cursor stays where the host put it, whatever the library reads.
TEST_F(MysqlBinding, FieldsComeFromTheRowTheHostsCursorStandsOn) {
  MYSQL* mysql = reinterpret_cast<MYSQL*>(static_cast<intptr_t>(school->connection()));
  ASSERT_EQ(mysql_query(mysql, gbk("select 学号, 姓名 from 学生 order by 学号").c_str()), 0);
  MYSQL_RES* result = mysql_store_result(mysql);
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(lib.setRecord(handleOf(result)), 1);
  const std::string field = "{&R&select '取字段值(姓名)'}";

  EXPECT_EQ(read(field), "张三") << "before the first fetch: the first row";
  const char* expected[] = {"张三", "李四", "王五"};
  for (const char* name : expected) {
    MYSQL_ROW row = mysql_fetch_row(result);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(utf8(row[1]), name) << "the library moved the host's cursor";
    EXPECT_EQ(read(field), name);
    unsigned long* lengths = mysql_fetch_lengths(result);
    ASSERT_NE(lengths, nullptr);
    EXPECT_EQ(lengths[1], std::string(row[1]).size()) << "the host's current row changed";
  }
  EXPECT_EQ(mysql_fetch_row(result), nullptr);
  mysql_free_result(result);
}

// A record set freed by the host and the next one it sets, which often gets the same address:
// nothing of the old set's rows is used for the new one.
TEST_F(MysqlBinding, ANewRecordSetAtTheAddressOfAFreedOneIsReadAfresh) {
  MYSQL_RES* old = hostRecordSet("select 学号, 姓名 from 学生 order by 学号");
  ASSERT_NE(old, nullptr);
  for (int i = 0; i < 3; ++i) mysql_fetch_row(old);
  ASSERT_EQ(currentName(old), "王五");
  mysql_free_result(old);

  MYSQL_RES* result = hostRecordSet(
      "select 学号, concat(姓名, '同学') as 姓名 from 学生 where 学号 > '2001' order by 学号 "
      "desc");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(currentName(result), "王五同学");
  mysql_fetch_row(result);
  mysql_fetch_row(result);
  EXPECT_EQ(currentName(result), "李四同学");
  mysql_free_result(result);
}

TEST_F(MysqlBinding, TheSettingNamesTheMysqlDll) {
  const std::string query = "{&R&select 姓名 from 学生 where 学号='2001'}";
  const std::string literals = "\"a\"#\"b\"";

  SetEnvironmentVariableA("CMDSQL_MYSQL_DLL", "no-such-mysql.dll");
  lib.reload();
  EXPECT_EQ(read(query), "") << "no MySQL DLL: no statement can run";
  expectReason("the MySQL DLL could not be loaded: no-such-mysql.dll (Windows error 126)");
  EXPECT_EQ(read(literals), "ab");

  SetEnvironmentVariableA("CMDSQL_MYSQL_DLL", "kernel32.dll");
  EXPECT_EQ(read(query), "") << "a DLL without the C API";
  expectReason("the MySQL DLL kernel32.dll lacks the function mysql_real_query");

  SetEnvironmentVariableA("CMDSQL_MYSQL_DLL", "libmariadb.dll");
  EXPECT_EQ(read(query), "张三") << "looked for again until one is found";

  SetEnvironmentVariableA("CMDSQL_MYSQL_DLL", nullptr);
  lib.reload();
  EXPECT_EQ(read(query), "张三") << "the default names: libmysql.dll, then libmariadb.dll";
}

TEST_F(MysqlBinding, TheLibraryLinksNoMysqlDllOfItsOwn) {
  // The library uses the DLL the process has loaded and keeps it loaded, nothing else.
  EXPECT_EQ(read("{&R&select 1}"), "1");
  EXPECT_EQ(GetModuleHandleA("libmysql.dll"), nullptr);
  EXPECT_NE(GetModuleHandleA("libmariadb.dll"), nullptr);
}

}  // namespace
}  // namespace cmdsql::test
