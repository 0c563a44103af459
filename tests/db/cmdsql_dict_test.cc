// The cmdsql-dict program, run as users run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "db/dictionary_fixture.h"
#include "dictionary/command_table.h"

namespace cmdsql::test {
namespace {

struct Result {
  int status;
  std::string output;  // standard output and standard error
};

// Runs cmdsql-dict with the arguments (already quoted for the shell) and no password setting.
Result dict(const std::string& arguments, const std::string& environment = "") {
  const std::string command = "env -u CMDSQL_DICTIONARY_PASSWORD " + environment + " '" +
                              CMDSQL_DICT_PROGRAM + "' " + arguments + " 2>&1";
  Result result{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.output.append(buffer.data(), got);
  }
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class CmdsqlDictTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = directory_.file(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string quoted(const std::string& path) { return "'" + path + "'"; }
  TemporaryDirectory directory_;
};

TEST_F(CmdsqlDictTest, BuildThenDump) {
  const std::string tsv =
      write("in.tsv",
            "\xef\xbb\xbf数学_绝对值()\tABS(X)\r\n\n"
            "字符串_长度()\tLENGTH(str)\n日期_加日期()\tDATE_ADD(date,INTERVAL expr unit)");
  const std::string mdb = directory_.file("命令库.mdb");
  ASSERT_EQ(dict("build " + quoted(tsv) + " " + quoted(mdb)).status, 0);
  const Result dump = dict("dump " + quoted(mdb));
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.output,
            "数学_绝对值()\tABS(X)\n字符串_长度()\tLENGTH(str)\n"
            "日期_加日期()\tDATE_ADD(date,INTERVAL expr unit)\n");
  ASSERT_EQ(dict("build " + quoted(tsv) + " " + quoted(mdb) + " --jet3").status, 0);
  EXPECT_EQ(dict("dump " + quoted(mdb)).output, dump.output);
  EXPECT_FALSE(std::filesystem::exists(mdb + ".part"));
}

TEST_F(CmdsqlDictTest, PasswordsAndTheirSetting) {
  const std::string tsv = write("in.tsv", "数学_绝对值()\tABS(X)\n");
  const std::string mdb = directory_.file("d.mdb");
  const std::string secret = "s3cret密码";
  struct Case {
    std::string buildOptions;
    std::string dumpOptions;
    std::string environment;
    bool opens;
  };
  const Case cases[] = {
      {"", "", "", true},  // the default password, both times
      {"", "--password 580917", "", true},
      {"", "--password 580918", "", false},
      {"", "", "CMDSQL_DICTIONARY_PASSWORD=" + secret, false},
      {"--password " + secret, "--password " + secret, "", true},
      {"--password " + secret, "", "CMDSQL_DICTIONARY_PASSWORD=" + secret, true},
      {"--password " + secret, "", "", false},
      {"--no-password", "--password anything", "", true},
  };
  for (const Case& c : cases) {
    const Result build = dict("build " + quoted(tsv) + " " + quoted(mdb) + " " + c.buildOptions);
    ASSERT_EQ(build.status, 0) << build.output;
    const Result dump = dict("dump " + quoted(mdb) + " " + c.dumpOptions, c.environment);
    EXPECT_EQ(dump.status, c.opens ? 0 : 1) << c.buildOptions << " | " << c.dumpOptions;
    EXPECT_EQ(dump.output.find("ABS(X)") != std::string::npos, c.opens);
    for (const std::string& output : {build.output, dump.output}) {
      EXPECT_EQ(output.find(secret), std::string::npos) << "the password is never shown";
      EXPECT_EQ(output.find("58091"), std::string::npos) << "the password is never shown";
    }
  }
  EXPECT_NE(dict("build " + quoted(tsv) + " " + quoted(mdb) + " --password " + std::string(21, 'p'))
                .status,
            0);
}

TEST_F(CmdsqlDictTest, CheckReportsWhatTranslationCannotUse) {
  const std::string tsv = write("bad.tsv",
                                "数学_绝对值()\tABS(X)\n"
                                "数学_平方根\tSQRT(X)\n"
                                "字符串_长度()\tLENGTH\n"
                                "数学_绝对值()\tABS2(X)\n"
                                "文本_长度()\tLENGTH(s)\n");
  const std::string mdb = directory_.file("bad.mdb");
  ASSERT_EQ(dict("build " + quoted(tsv) + " " + quoted(mdb)).status, 0);
  for (const std::string& file : {tsv, mdb}) {
    const Result check = dict("check " + quoted(file));
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.output,
              "数学_平方根: key does not end in \"()\"\n"
              "字符串_长度(): value has no \"(\"\n"
              "数学_绝对值(): duplicate key\n"
              "文本_长度(): unknown category prefix\n"
              "5 entries, 4 findings\n");
  }
}

TEST_F(CmdsqlDictTest, TheSampleDictionaryIsClean) {
  for (const std::string& file :
       {std::string(CMDSQL_SAMPLE_TSV), std::string(CMDSQL_SAMPLE_DICTIONARY)}) {
    const Result check = dict("check " + quoted(file));
    EXPECT_EQ(check.status, 0) << check.output;
  }
  // Every one of the seven categories is there.
  const Result dump = dict("dump " + quoted(CMDSQL_SAMPLE_DICTIONARY));
  for (const char* prefix :
       {"数学_", "聚合_", "系统信息_", "字符串_", "格式化_", "日期_", "转换函数_"}) {
    EXPECT_NE(dump.output.find(std::string("\n") + prefix), std::string::npos) << prefix;
  }
}

TEST_F(CmdsqlDictTest, UsageAndInputErrors) {
  const std::string missing = quoted(directory_.file("missing.tsv"));
  const std::string notTsv = quoted(write("x.tsv", "no tab here\n"));
  const std::string notMdb = quoted(write("x.mdb", "not a database"));
  struct Case {
    std::string arguments;
    int status;
  };
  for (const Case& c :
       {Case{"", 2}, Case{"frobnicate x", 2}, Case{"build only-one.tsv", 2}, Case{"dump a b", 2},
        Case{"dump x --jet3", 2}, Case{"build " + missing + " out.mdb", 1},
        Case{"build " + notTsv + " " + quoted(directory_.file("o.mdb")), 1},
        Case{"dump " + notMdb, 1}, Case{"check " + notMdb, 1}}) {
    EXPECT_EQ(dict(c.arguments).status, c.status) << c.arguments;
  }
}

}  // namespace
}  // namespace cmdsql::test
