// cmdsql as its users run it: the program started as a child process against the private
// MariaDB, with the demo's school database, the sample dictionary and the demo's routines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "support/gbk.h"
#include "support/test_db.h"

namespace cmdsql::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Loads the demo's school database: its UTF-8 SQL converted to GBK, and the photo of 2001.
void loadSchool(TestDatabase& db) {
  const std::string sql = readFile(fs::path(CMDSQL_DEMO_DATA_DIR) / "school.sql");
  std::string statement;
  std::istringstream lines(sql);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("--", 0) == 0) continue;
    statement += line + "\n";
    if (!line.empty() && line.back() == ';') {
      db.exec(gbk(statement));
      statement.clear();
    }
  }
  std::string hex;
  for (unsigned char byte : readFile(fs::path(CMDSQL_DEMO_DATA_DIR) / "photo-2001.png")) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  db.exec(gbk("update 学生 set 照片=0x" + hex + " where 学号='2001'"));
}

class CmdsqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loadSchool(db_);
    char pattern[] = "/tmp/cmdsql-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The login of the private server, given on the command line.
  std::vector<std::string> login() const {
    return {"--no-defaults", "-S", server_.socket,   "-u",
            server_.user,    "-D", server_.database, "--password=" + server_.password};
  }

  Environment environment() const {
    return {{"CMDSQL_DICTIONARY", CMDSQL_SAMPLE_DICTIONARY},
            {"LD_LIBRARY_PATH", CMDSQL_ROUTINES_DIR},
            {"HOME", dir_.string()},
            {"CMDSQL_HISTORY", (dir_ / "history").string()},
            {"CMDSQL_TRACE", ""}};
  }

  // cmdsql with the login, then `arguments`.
  Finished cmdsql(std::vector<std::string> arguments, const Environment& extra = {}) const {
    std::vector<std::string> all = login();
    all.insert(all.end(), arguments.begin(), arguments.end());
    return bare(all, extra);
  }

  // cmdsql with exactly `arguments`.
  Finished bare(const std::vector<std::string>& arguments, const Environment& extra = {}) const {
    Environment env = environment();
    for (const auto& [name, value] : extra) env[name] = value;
    return runProgram(CMDSQL_TOOL_PATH, arguments, env);
  }

  std::string score(const std::string& student, const std::string& course) {
    return utf8(db_.value(gbk("select 分数 from 成绩 where 学号='" + student + "' and 课程='" +
                              course + "'"))
                    .value_or("none"));
  }

  ServerSettings server_ = ServerSettings::fromEnvironment();
  TestDatabase db_;
  fs::path dir_;
};

TEST_F(CmdsqlTest, ScriptRunsEveryVerbAndCarriesStateFromLineToLine) {
  const fs::path photo = dir_ / "2001.png";
  struct Step {
    std::string line;
    std::string printed;
  };
  const std::vector<Step> steps = {
      {"# the variables stay set for the lines below", ""},
      {"vars 2001,数学", "2"},
      {"read {&R&select 姓名 from 学生 where 学号='取变量值(1)'}", "张三"},
      {"read {&R&select 分数 from 成绩 where 学号='取变量值(1)' and 课程='取变量值(2)'}", "95"},
      {"record select 学号, 姓名, 班级 from 学生 where 学号='2002'", "2002\t李四\t高一(1)班"},
      {"read \"姓名：\"#\"取字段值(姓名)\"", "姓名：李四"},
      {"read {&R&select 字符串_连接(姓名,'同学') from 学生 where 学号='取变量值(1)'}", "张三同学"},
      {"read {&R&select 姓名 from 学生 where 学号={&R&select 学号 from 成绩 where 分数=99}}",
       "赵六"},
      {"photo {&R&select 照片 from 学生 where 学号='2001'} -o " + photo.string(), "158 bytes"},
      {"", ""},
      {"# one INSERT from assignments collected over two lines", ""},
      {"write {&I&成绩.学号&\"2003\"};{&I&成绩.课程&\"物理\"}", "true"},
      {"write {&I&成绩.分数&86}", "true"},
      {"insert", "true"},
      {"update {&U&成绩.分数&60&学号='2003' and 课程='数学'}", "true"},
      {"update {&U&成绩.分数&0&学号='2003' and 课程='英语'} --value 83", "true"},
      {"call {&Z&call(libschool_routines.so,grade,95?)}", "优秀"},
      {"call {&Z&call(libschool_routines.so,average,2001?)}", "87.3"},
  };
  std::vector<std::string> script;
  std::vector<std::string> printed;
  for (const Step& step : steps) {
    script.push_back(step.line);
    if (!step.printed.empty()) printed.push_back(step.printed);
  }
  writeFile(dir_ / "script", joinLines(script));

  const Finished run = cmdsql({"run", (dir_ / "script").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, joinLines(printed));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(readFile(photo), readFile(fs::path(CMDSQL_DEMO_DATA_DIR) / "photo-2001.png"));
  EXPECT_EQ(score("2003", "物理"), "86");
  EXPECT_EQ(score("2003", "数学"), "60");
  EXPECT_EQ(score("2003", "英语"), "83");
}

TEST_F(CmdsqlTest, EchoPrintsCommentsAndVerbLinesBeforeTheirResults) {
  writeFile(dir_ / "script", "# a heading\n\nvars a,b\n");
  const Finished run = cmdsql({"--echo", "run", (dir_ / "script").string()});
  EXPECT_EQ(run.out, "# a heading\ncmdsql> vars a,b\n2\n");
}

TEST_F(CmdsqlTest, ExitStatusTellsWhatHappened) {
  const std::string photo = (dir_ / "photo").string();
  writeFile(dir_ / "bad-script", "vars 1\nfrobnicate now\n");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string inError;  // part of the message on stderr
  };
  const std::vector<Case> cases = {
      {"a raw text", {"read", "hello"}, 0, ""},
      {"the empty text", {"read", ""}, 0, ""},
      {"the empty text, --fail-empty", {"--fail-empty", "read", ""}, 1, ""},
      {"a write without Insert statements", {"write", "{&R&select 1}"}, 1, ""},
      {"an update the server refuses", {"update", "{&U&成绩.分数&1&无此列=1}"}, 1, ""},
      {"a photo of a text column",
       {"photo", "{&R&select 姓名 from 学生 where 学号='2001'}", "-o", photo},
       1,
       "no photo"},
      {"a record query without rows", {"record", "select * from 学生 where 0"}, 1, "no row"},
      {"a record query with an error", {"record", "select * from 无此表"}, 1, "doesn't exist"},
      {"an unknown verb", {"frobnicate"}, 2, "unknown verb"},
      {"no verb", {}, 2, "no verb"},
      {"an unknown option", {"--frobnicate", "read", "x"}, 2, "unknown option --frobnicate"},
      {"photo without -o", {"photo", "x"}, 2, "-o FILE"},
      {"--value on read", {"read", "x", "--value", "1"}, 2, "--value"},
      {"an option without its value", {"read", "x", "-D"}, 2, "needs a value"},
      {"a bad port", {"-P", "http", "read", "x"}, 2, "port"},
      {"a bad encoding", {"--encoding", "latin1", "read", "x"}, 2, "utf-8 or gbk"},
      {"insert with an argument", {"insert", "x"}, 2, "no argument"},
      {"a missing script", {"run", (dir_ / "none").string()}, 2, "cannot be read"},
      {"a bad script line", {"run", (dir_ / "bad-script").string()}, 2, "bad-script:2:"},
      {"a character GBK lacks", {"read", "\xf0\x9f\x98\x80"}, 2, "GBK"},
      {"bytes that are no UTF-8", {"read", "\xff\xfe"}, 2, "UTF-8"},
  };
  for (const Case& c : cases) {
    const Finished run = cmdsql(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.inError), std::string::npos) << c.what << "\n" << run.err;
  }
  // A bad script line is found before anything runs: the first line printed nothing.
  EXPECT_EQ(cmdsql({"run", (dir_ / "bad-script").string()}).out, "");
}

TEST_F(CmdsqlTest, CannotConnectExitsWithThreeAndTheServersMessage) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string inError;
  };
  const std::vector<Case> cases = {
      {"a wrong password",
       {"--no-defaults", "-S", server_.socket, "-u", server_.user, "--password=wrong", "read", "x"},
       "Access denied"},
      {"an unknown user",
       {"--no-defaults", "-S", server_.socket, "-u", "nobody", "--password=x", "read", "x"},
       "Access denied"},
      {"no server on the port",
       {"--no-defaults", "-h", "127.0.0.1", "-P", "1", "-u", "x", "read", "x"},
       "Can't connect"},
      {"no socket", {"--no-defaults", "-S", (dir_ / "none.sock").string(), "read", "x"}, "connect"},
  };
  for (const Case& c : cases) {
    const Finished run = bare(c.arguments);
    EXPECT_EQ(run.status, 3) << c.what;
    EXPECT_NE(run.err.find("cannot connect: "), std::string::npos) << c.what << run.err;
    EXPECT_NE(run.err.find(c.inError), std::string::npos) << c.what << "\n" << run.err;
  }
}

TEST_F(CmdsqlTest, ConnectsThroughTheClientGroupOfAnOptionFile) {
  writeFile(dir_ / "login.cnf", "[client]\nsocket=" + server_.socket + "\nuser=" + server_.user +
                                    "\npassword=" + server_.password +
                                    "\ndatabase=" + server_.database + "\n");
  const Finished run = bare({"--defaults-file=" + (dir_ / "login.cnf").string(), "read",
                             "{&R&select 姓名 from 学生 where 学号='2004'}"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "赵六\n");
  // The usual option files are read from the home directory too.
  fs::copy_file(dir_ / "login.cnf", dir_ / ".my.cnf");
  EXPECT_EQ(bare({"read", "{&R&select 姓名 from 学生 where 学号='2003'}"}).out, "王五\n");
}

TEST_F(CmdsqlTest, TextsAreConvertedBothWaysUnlessTheEncodingIsGbk) {
  // UTF-8 in, UTF-8 out: the library saw GBK, as the comparison with the server's GBK shows.
  Finished run = cmdsql({"read", "\"名字：\"#\"{&R&select 姓名 from 学生 where 学号='2001'}\""});
  EXPECT_EQ(run.out, "名字：张三\n");
  // GBK in, GBK out, unchanged.
  run = cmdsql({"--encoding", "gbk", "read", gbk("{&R&select 姓名 from 学生 where 学号='2002'}")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, gbk("李四") + "\n");
  // A byte that is no GBK character is shown, not passed to the terminal.
  run = cmdsql({"read", "{&R&select unhex('41FF42')}"});
  EXPECT_EQ(run.out, "A\\xffB\n");
}

TEST_F(CmdsqlTest, DryRunShowsTheStatementsAndChangesNothing) {
  writeFile(dir_ / "script",
            "write {&I&成绩.学号&\"2004\"};{&I&成绩.课程&\"物理\"};{&I&成绩.分数&70}\n"
            "insert\n"
            "update {&U&成绩.分数&10&学号='2001' and 课程='数学'}\n");
  const Finished run = cmdsql({"--dry-run", "run", (dir_ / "script").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "true\ntrue\ntrue\n");
  EXPECT_NE(run.err.find("rolled back"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("INSERT into 成绩"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("update 成绩 set"), std::string::npos) << run.err;
  EXPECT_EQ(score("2004", "物理"), "none");
  EXPECT_EQ(score("2001", "数学"), "95");
}

TEST_F(CmdsqlTest, ReplRunsVerbsWithLineEditingOnATerminal) {
  std::vector<std::string> arguments = login();
  arguments.push_back("repl");
  Environment env = environment();
  env["LC_ALL"] = "C.UTF-8";
  env["TERM"] = "dumb";
  Terminal terminal(CMDSQL_TOOL_PATH, arguments, env);
  ASSERT_TRUE(terminal.readUntil("cmdsql> ")) << terminal.output();
  terminal.type("vars 2002\r");
  ASSERT_TRUE(terminal.readUntil("\n1\r\n")) << terminal.output();
  terminal.type("read {&R&select 姓名 from 学生 where 学号='取变量值(1)'}\r");
  EXPECT_TRUE(terminal.readUntil("李四\r\n")) << terminal.output();
  terminal.type("write {&I&成绩.学号&\"2002\"};{&I&成绩.课程&\"物理\"}\r");
  EXPECT_TRUE(terminal.readUntil("true\r\n")) << terminal.output();
  terminal.type("write {&I&成绩.分数&77}\r");
  terminal.type("insert\r");
  terminal.type("read \r");
  EXPECT_TRUE(terminal.readUntil("(empty text")) << terminal.output();
  terminal.type("frobnicate\r");
  EXPECT_TRUE(terminal.readUntil("unknown verb")) << terminal.output();
  terminal.type("quit\r");
  EXPECT_EQ(terminal.wait(), 0) << terminal.output();
  EXPECT_EQ(score("2002", "物理"), "77");
  // libedit writes each line of its history file with spaces escaped.
  EXPECT_NE(readFile(dir_ / "history").find("2002"), std::string::npos);
}

TEST_F(CmdsqlTest, TraceWritesTheCommandEachStageEachStatementAndTheResult) {
  struct Case {
    std::string script;
    std::vector<std::string> lines;  // fragments of trace lines, in this order
  };
  const std::string read = "{&R&select 姓名 from 学生 where 学号='2001'}";
  const std::vector<Case> cases = {
      {"read " + read,
       {"[cmdsql] command DLL_执行读命令处理 command=\"" + read + "\" connection=",
        "[cmdsql] stage substitute -> \"" + read + "\"",
        "[cmdsql] stage translate -> \"" + read + "\"",
        "[cmdsql] sql \"select 姓名 from 学生 where 学号='2001'\" ", " ms -> rows 1",
        "[cmdsql] sql \"show columns from 学生 like '姓名'\" ",
        "[cmdsql] stage column-type 学生.姓名 -> \"varchar\"",
        "[cmdsql] stage embedded -> \"张三\"", "[cmdsql] stage expression -> \"张三\"",
        "[cmdsql] result DLL_执行读命令处理 -> \"张三\""}},
      {"vars 2001\nread {&R&select 取变量值(2)}",
       {"[cmdsql] command DLL_加入变量值 values=\"2001\"",
        "[cmdsql] stage substitute -> \"\" (a variable beyond the values set)",
        "[cmdsql] result DLL_执行读命令处理 -> \"\""}},
      {"photo {&R&select 照片 from 学生 where 学号='2001'} -o " + (dir_ / "p").string(),
       {"[cmdsql] command DLL_读照片处理 command=",
        "[cmdsql] stage embedded -> \"\" (a BLOB column: its bytes are kept)",
        "[cmdsql] result DLL_读照片处理 -> bytes=158"}},
      {"record select * from 学生 where 学号='2003'\nread \"学生\"#\"取字段值(姓名)\"",
       {"[cmdsql] command DLL_取当前记录 record_set=",
        "[cmdsql] stage substitute -> \"\\\"学生\\\"#\\\"王五\\\"\"",
        "[cmdsql] result DLL_执行读命令处理 -> \"学生王五\""}},
      {"write {&I&成绩.学号&\"2001\"};{&I&成绩.课程&\"物理\"};{&I&成绩.分数&90}\ninsert",
       {"[cmdsql] command DLL_写入命令处理 connection=", "[cmdsql] result DLL_写入命令处理 -> true",
        "[cmdsql] command DLL_执行插入语句 connection=",
        "[cmdsql] sql \"INSERT into 成绩 set `学号`='2001',`课程`='物理',`分数`=90\" ",
        " ms -> affected 1", "[cmdsql] result DLL_执行插入语句 -> true"}},
      {"update {&U&成绩.分数&1&无此列=1}",
       {"[cmdsql] command DLL_更新命令处理 connection=",
        "[cmdsql] sql \"update 成绩 set `分数`=1 where 无此列=1\" ",
        " ms -> error 1054: Unknown column '无此列'", "[cmdsql] result DLL_更新命令处理 -> false"}},
      {"call {&Z&call(libschool_routines.so,grade,75?)}",
       {"[cmdsql] command DLL_执行DLL命令处理 connection=",
        "[cmdsql] result DLL_执行DLL命令处理 -> \"及格\""}},
  };
  for (const Case& c : cases) {
    const fs::path trace = dir_ / "trace";
    fs::remove(trace);
    writeFile(dir_ / "script", c.script + "\n");
    const Finished run = cmdsql({"--trace=" + trace.string(), "run", (dir_ / "script").string()});
    const std::string lines = readFile(trace);
    std::size_t at = 0;
    for (const std::string& fragment : c.lines) {
      const std::size_t found = lines.find(fragment, at);
      ASSERT_NE(found, std::string::npos) << c.script << "\nmissing: " << fragment << "\n"
                                          << lines << run.err;
      at = found + fragment.size();
    }
  }
  // Off, nothing is written.
  const Finished quiet = cmdsql({"read", read});
  EXPECT_EQ(quiet.err, "");
}

TEST_F(CmdsqlTest, ThePasswordNeverAppearsInOutputTraceOrArgumentList) {
  const fs::path trace = dir_ / "trace";
  const Environment traced = {{"CMDSQL_TRACE", trace.string()}};
  std::string everything;
  const std::vector<std::vector<std::string>> runs = {
      {"read", "{&R&select 1+1}"},
      {"record", "select user()"},
      {"read", "{&R&select 姓名 from 学生 where 学号='2001'}"},
      {"update", "{&U&成绩.分数&1&无此列=1}"},
  };
  for (const auto& arguments : runs) {
    const Finished run = cmdsql(arguments, traced);
    everything += run.out + run.err;
  }
  // A wrong password must not be echoed either.
  const std::string wrong = "Wr0ng-" + server_.password;
  Finished refused = bare({"--no-defaults", "-S", server_.socket, "-u", server_.user,
                           "--password=" + wrong, "--trace", "read", "x"});
  EXPECT_EQ(refused.status, 3);
  everything += refused.out + refused.err;

  // Asked for on the terminal, without echo.
  std::vector<std::string> arguments = {"--no-defaults", "-S",   server_.socket,   "-u",
                                        server_.user,    "-D",   server_.database, "-p",
                                        "--trace",       "read", "{&R&select 2+2}"};
  Environment env = environment();
  env["CMDSQL_TRACE"] = trace.string();
  Terminal terminal(CMDSQL_TOOL_PATH, arguments, env);
  ASSERT_TRUE(terminal.readUntil("Enter password: "));
  terminal.type(server_.password + "\r");
  EXPECT_EQ(terminal.wait(), 0) << terminal.output();
  EXPECT_NE(terminal.output().find("\n4\r\n"), std::string::npos) << terminal.output();
  everything += terminal.output();

  // Given on the command line, it is blanked in the argument list that ps shows.
  std::vector<std::string> replArguments = login();
  replArguments.push_back("repl");
  Terminal repl(CMDSQL_TOOL_PATH, replArguments, environment());
  ASSERT_TRUE(repl.readUntil("cmdsql> ")) << repl.output();
  const std::string commandLine =
      readFile(fs::path("/proc") / std::to_string(repl.pid()) / "cmdline");
  EXPECT_NE(commandLine.find("repl"), std::string::npos);
  everything += commandLine;
  repl.type("quit\r");
  repl.wait();

  const std::string traced_lines = readFile(trace);
  EXPECT_NE(traced_lines.find("[cmdsql] command"), std::string::npos);
  everything += traced_lines;
  EXPECT_EQ(everything.find(server_.password), std::string::npos);
}

}  // namespace
}  // namespace cmdsql::test
