// Secrets in the trace: a call that sets or reads a password column hides the secret in every
// line it writes (the command with its value argument, every stage, the SQL, the result), and
// still stores the real value.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "robustness/host.h"
#include "support/gbk.h"
#include "support/library.h"
#include "support/test_db.h"

namespace cmdsql::test {
namespace {

struct SecretCase {
  const char* name;
  const char* export_;  // "update", "write" or "read"
  const char* command;  // UTF-8
  const char* value;    // the value argument
  const char* secret;   // must not appear in the trace
  const char* stored;   // a query whose first value is the secret once the call ran; "" for none
};

const SecretCase kCases[] = {
    {"ValueArgument", "update", "{&U&users.password&x&id=1}", "hunter2", "hunter2",
     "select password from users where id=1"},
    {"ChineseColumn", "update", "{&U&用户.密码&secret123&名='a'}", "", "secret123",
     "select 密码 from 用户 where 名='a'"},
    {"QuotedLiteralOfAWrite", "write", "{&I&users.pwd&\"s3cr3t\"};{&I&users.id&7}", "", "s3cr3t",
     "select pwd from users where id=7"},
    {"EmbeddedQueryValue", "update", "{&U&users.口令&{&R&select 'k9z'}&id=1}", "", "k9z",
     "select 口令 from users where id=1"},
    {"LiteralOfACondition", "read", "{&R&select name from users where password='pa55x'}", "",
     "pa55x", ""},
};

void PrintTo(const SecretCase& c, std::ostream* out) {
  *out << c.name;
}

class TraceSecrets : public ::testing::TestWithParam<SecretCase> {
 protected:
  static void SetUpTestSuite() { useOwnDatabase(); }

  void SetUp() override {
    TestDatabase().exec(gbk(
        "drop table if exists users, 用户;"
        "create table users (id int, name varchar(20), password varchar(20), pwd varchar(20),"
        " 口令 varchar(20));"
        "insert into users values (1, 'ann', 'pa55x', '', '');"
        "create table 用户 (名 varchar(20), 密码 varchar(20)); insert into 用户 values ('a', '')"));
    trace = (std::filesystem::temp_directory_path() /
             ("cmdsql-secrets-" + std::to_string(getpid()) + ".log"))
                .string();
    std::filesystem::remove(trace);
    setenv("CMDSQL_TRACE", trace.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CMDSQL_TRACE");
    std::filesystem::remove(trace);
  }

  std::string trace;
};

TEST_P(TraceSecrets, HiddenInEveryLineAndStoredAsGiven) {
  const SecretCase& c = GetParam();
  HostConnection conn;
  {
    Library lib;  // reads the trace setting anew
    const std::string command = gbk(c.command);
    const std::string what = c.export_;
    if (what == "update") {
      EXPECT_EQ(lib.update(conn.handle(), command.c_str(), c.value), 1);
    } else if (what == "write") {
      EXPECT_EQ(lib.write(conn.handle(), command.c_str(), c.value), 1);
      EXPECT_EQ(lib.executeInserts(conn.handle()), 1);
    } else {
      EXPECT_STREQ(lib.read(command.c_str(), conn.handle()), "ann");
    }
  }
  std::ifstream in(trace, std::ios::binary);
  const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("[cmdsql] sql"), std::string::npos) << "no SQL traced:\n" << lines;
  EXPECT_EQ(lines.find(c.secret), std::string::npos) << "the trace shows the secret:\n" << lines;
  if (*c.stored != '\0') {
    EXPECT_EQ(TestDatabase().value(gbk(c.stored)), c.secret);
  }
}

INSTANTIATE_TEST_SUITE_P(, TraceSecrets, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cmdsql::test
