// The cmdsql-dict program, run as users run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "db/dictionary_fixture.h"
#include "dictionary/command_table.h"

namespace cmdsql::test {
namespace {

// A status of -1 means that the command could not be started or did not exit normally; the other
// values are exit codes.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Single quotes keep spaces, parentheses and other special characters from the shell. The text
// itself must hold no single quote, since that would end the quoting early.
std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// Runs cmdsql-dict with the arguments (already quoted for the shell) and no password setting.
Result dict(const std::string& arguments, const std::string& environment = "") {
  TemporaryDirectory scratch;
  // popen hands back one stream, so standard error goes to a file of its own and the tests can
  // compare the two separately.
  const std::string errors = scratch.file("stderr");
  // env first removes the password variable of the surrounding session, then applies the given
  // NAME=value, so a developer's own setting cannot change a result. The environment text is not
  // quoted here and must be a plain shell word.
  const std::string command = "env -u CMDSQL_DICTIONARY_PASSWORD " + environment + " '" +
                              CMDSQL_DICT_PROGRAM + "' " + arguments + " 2>" + quoted(errors);
  Result result{-1, "", ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  std::size_t got;
  // The pipe is read to its end before pclose. The blocks are appended by length, so the output
  // may be of any size and may hold zero bytes.
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.out.append(buffer.data(), got);
  }
  // pclose waits for the command and returns a wait status, which has to be decoded to get the
  // exit code. The fallback of -1 equals none of the codes 0, 1 and 2 that the tests expect.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after pclose, when the command has ended and its error text is complete.
  result.err = contents(errors);
  return result;
}

// Compares whole lines, so a message with extra text before or after the expected words does not
// count as found.
bool hasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string got; std::getline(in, got);) {
    if (got == line) return true;
  }
  return false;
}

// GoogleTest builds a new fixture object for each test, so each test gets its own directory_ and
// may reuse file names such as in.tsv.
class CmdsqlDictTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = directory_.file(name);
    // The unnamed stream is closed at the end of this statement, so the content is on disk before
    // a program is started on the path. Binary mode leaves "\r\n" and invalid bytes unchanged.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  TemporaryDirectory directory_;
};

TEST_F(CmdsqlDictTest, BuildThenDump) {
  // The input mixes what editors leave behind: a byte order mark, a CRLF ending, a blank line and
  // a last line without a newline. Three entries must come out, and the dump shows them with plain
  // "\n" endings and no mark.
  const std::string tsv =
      write("in.tsv",
            "\xef\xbb\xbf数学_绝对值()\tABS(X)\r\n\n"
            "字符串_长度()\tLENGTH(str)\n日期_加日期()\tDATE_ADD(date,INTERVAL expr unit)");
  const std::string mdb = directory_.file("命令库.mdb");
  const Result built = dict("build " + quoted(tsv) + " " + quoted(mdb));
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, mdb + ": 3 entries, Jet 4, password-protected\n");
  const Result dump = dict("dump " + quoted(mdb));
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.out,
            "数学_绝对值()\tABS(X)\n字符串_长度()\tLENGTH(str)\n"
            "日期_加日期()\tDATE_ADD(date,INTERVAL expr unit)\n");
  // Builds over the file made above, so this also covers replacing an existing dictionary. The
  // dump that follows must equal the first one, whatever the format and password.
  EXPECT_EQ(dict("build " + quoted(tsv) + " " + quoted(mdb) + " --jet3 --no-password").out,
            mdb + ": 3 entries, Jet 3, no password\n");
  EXPECT_EQ(dict("dump " + quoted(mdb)).out, dump.out);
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
  // A file opens when the password for the dump, taken from its option, else from the environment,
  // else the default, matches the one used to build it. A file built without a password opens with
  // any.
  const Case cases[] = {
      {"", "", "", true},  // the default password, both times
      {"", "--password 580917", "", true},
      {"", "--password=580917", "", true},
      {"", "--password 580918", "", false},
      {"", "", "CMDSQL_DICTIONARY_PASSWORD=" + secret, false},
      {"--password " + secret, "--password " + secret, "", true},
      {"--password=" + secret, "--password " + secret, "", true},
      {"--password " + secret, "", "CMDSQL_DICTIONARY_PASSWORD=" + secret, true},
      {"--password " + secret, "", "", false},
      {"--no-password", "--password anything", "", true},
  };
  for (const Case& c : cases) {
    // The file is built anew for each case, so no password carries over from the one before. The
    // environment setting goes to the dump alone.
    const Result build = dict("build " + quoted(tsv) + " " + quoted(mdb) + " " + c.buildOptions);
    ASSERT_EQ(build.status, 0) << build.err;
    const Result dump = dict("dump " + quoted(mdb) + " " + c.dumpOptions, c.environment);
    EXPECT_EQ(dump.status, c.opens ? 0 : 1) << c.buildOptions << " | " << c.dumpOptions;
    EXPECT_EQ(dump.out.find("ABS(X)") != std::string::npos, c.opens);
    if (!c.opens) {
      EXPECT_EQ(dump.err, "cmdsql-dict: " + mdb + ": the password does not open this file\n");
    }
    for (const Result& result : {build, dump}) {
      for (const std::string& output : {result.out, result.err}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << "the password is never shown";
        // These digits are shared by the default password and the wrong one tried above, so one
        // search covers both.
        EXPECT_EQ(output.find("58091"), std::string::npos) << "the password is never shown";
      }
    }
  }
}

TEST_F(CmdsqlDictTest, CheckReportsWhatTranslationCannotUse) {
  const std::string tsv = write("bad.tsv",
                                "数学_绝对值()\tABS(X)\n"
                                "数学_平方根\tSQRT(X)\n"
                                "字符串_长度()\tLENGTH\n"
                                "数学_绝对值()\tABS2(X)\n"
                                "文本_长度()\tLENGTH(s)\n");
  const std::string mdb = directory_.file("bad.mdb");
  // build accepts entries that translation cannot use; reporting them is left to check, which
  // answers 1 when it has findings.
  ASSERT_EQ(dict("build " + quoted(tsv) + " " + quoted(mdb)).status, 0);
  for (const auto& [file, line] : {std::pair{tsv, "line "}, {mdb, "row "}}) {
    const Result check = dict("check " + quoted(file));
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, file + ":2: 数学_平方根: key does not end in \"()\"\n" + file +
                             ":3: 字符串_长度(): value has no \"(\"\n" + file +
                             ":4: 数学_绝对值(): duplicate key: " + line +
                             "1 has \"ABS(X)\" (used), " + line + "4 has \"ABS2(X)\"\n" + file +
                             ":5: 文本_长度(): unknown category prefix\n"
                             "5 entries, 4 findings\n");
  }
}

TEST_F(CmdsqlDictTest, TheSampleDictionaryIsClean) {
  // The text source and the database must agree on the number of entries as well as pass the
  // check.
  for (const std::string& file :
       {std::string(CMDSQL_SAMPLE_TSV), std::string(CMDSQL_SAMPLE_DICTIONARY)}) {
    const Result check = dict("check " + quoted(file));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "105 entries, 0 findings\n");
  }
  // Every one of the seven categories is there.
  const Result dump = dict("dump " + quoted(CMDSQL_SAMPLE_DICTIONARY));
  for (const char* prefix :
       {"数学_", "聚合_", "系统信息_", "字符串_", "格式化_", "日期_", "转换函数_"}) {
    // The newline in front ties the prefix to the start of a line, so the same text inside a value
    // does not count.
    EXPECT_NE(dump.out.find(std::string("\n") + prefix), std::string::npos) << prefix;
  }
}

TEST_F(CmdsqlDictTest, HelpUsageAndInputErrors) {
  const Result help = dict("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* line :
       {"  build IN.tsv OUT.mdb", "  dump FILE", "  check FILE", "  CMDSQL_DICTIONARY_PASSWORD"}) {
    EXPECT_NE(help.out.find(std::string("\n") + line), std::string::npos) << line;
  }
  // Help asked for after a command replaces that command: the output is the help text and nothing
  // of a dump.
  EXPECT_EQ(dict("dump x.mdb -h").out, help.out);

  const std::string dir = directory_.path().string();
  const std::string good = write("good.tsv", "数学_绝对值()\tABS(X)\n");
  const std::string out = directory_.file("o.mdb");
  const std::string missing = directory_.file("missing.tsv");
  const std::string gbk = write("gbk.tsv", "数学_绝对值()\tABS(X)\n\xca\xfd\xd1\xa7_x()\tX(Y)\n");
  const std::string emoji = write("emoji.tsv", "数学_笑()\tSMILE(X)\n\n数学_😀()\tX(Y)\n");
  const std::string noTab = write("notab.tsv", "数学_绝对值() ABS(X)\n");
  // The value has 256 characters, one above the limit of 255. The first line is good, so the
  // refusal comes after an entry that could have been stored.
  const std::string tooLong =
      write("long.tsv", "数学_绝对值()\tABS(X)\n数学_长()\t" + std::string(256, 'x') + "\n");
  const std::string notMdb = write("x.mdb", "not a database");
  struct Case {
    std::string arguments;
    int status;
    std::string errorLine;  // a line of standard error ("" when it stays empty)
  };
  // Status 2 stands for a wrong command line, 1 for a file that cannot be read, used or written.
  // The names a, b and x in the usage cases need no files behind them.
  const Case cases[] = {
      {"", 2, "cmdsql-dict: no command given"},
      {"frobnicate x", 2, "cmdsql-dict: unknown command frobnicate"},
      {"build only-one.tsv", 2, "cmdsql-dict: build takes two files, not 1"},
      {"dump a b", 2, "cmdsql-dict: dump takes one file, not 2"},
      {"dump x --jet3", 2, "cmdsql-dict: --jet3 is an option of build only"},
      {"dump x --verbose", 2, "cmdsql-dict: unknown option --verbose"},
      {"dump x --password", 2, "cmdsql-dict: --password needs a value"},
      {"build a b --password p --no-password", 2,
       "cmdsql-dict: --password and --no-password exclude each other"},
      {"build " + quoted(missing) + " " + quoted(out), 1,
       "cmdsql-dict: " + missing + ": cannot be read: No such file or directory"},
      {"build " + quoted(dir) + " " + quoted(out), 1,
       "cmdsql-dict: " + dir + ": cannot be read: Is a directory"},
      {"build " + quoted(good) + " " + quoted(dir + "/no/o.mdb"), 1,
       "cmdsql-dict: " + dir + "/no/o.mdb: cannot be written: No such file or directory"},
      {"build " + quoted(good) + " " + quoted(dir), 1,
       "cmdsql-dict: " + dir + ": cannot be written: Is a directory"},
      {"build " + quoted(gbk) + " " + quoted(out), 1,
       "cmdsql-dict: " + gbk + ":2: not UTF-8 text; convert it with iconv -f GBK -t UTF-8"},
      {"check " + quoted(gbk), 1,
       "cmdsql-dict: " + gbk + ":2: not UTF-8 text; convert it with iconv -f GBK -t UTF-8"},
      {"build " + quoted(emoji) + " " + quoted(out), 1,
       "cmdsql-dict: " + emoji + ":3: 中文名称 holds a character GBK cannot hold: 😀 (U+1F600)"},
      {"build " + quoted(noTab) + " " + quoted(out), 1,
       "cmdsql-dict: " + noTab + ":1: expected 中文名称<TAB>英文名称"},
      {"build " + quoted(tooLong) + " " + quoted(out), 1,
       "cmdsql-dict: " + tooLong + ":2: text longer than 255 characters: " + std::string(40, 'x') +
           "..."},
      {"dump " + quoted(notMdb), 1, "cmdsql-dict: " + notMdb + ": not an Access database file"},
      {"check " + quoted(notMdb), 1, "cmdsql-dict: " + notMdb + ": not an Access database file"},
      {"dump " + quoted(missing), 1,
       "cmdsql-dict: " + missing + ": cannot be read: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result result = dict(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(hasLine(result.err, c.errorLine)) << result.err;
    EXPECT_EQ(result.out, "");
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);) {
      // Every line of the error output must carry the program's name or be the hint to --help, so
      // stray messages from the shell or a library fail the test.
      EXPECT_TRUE(line.starts_with("cmdsql-dict: ") || line == "Try 'cmdsql-dict --help'.") << line;
    }
  }
  // The builds with unusable input all name this same output, so one look at the end covers them.
  EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is written from a refused file";
}

}  // namespace
}  // namespace cmdsql::test
