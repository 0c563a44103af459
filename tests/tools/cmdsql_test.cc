// cmdsql as its users run it: the program started as a child process against the private
// MariaDB, with the demo's school database, the sample dictionary and the demo's routines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "support/gbk.h"
#include "support/test_db.h"

namespace cmdsql::test {
namespace {

namespace fs = std::filesystem;

// Runs the cmdsql program in two ways and checks what it prints, its exit status and what it
// changed in the database. runProgram() takes arguments and standard input and returns the
// finished run, while Terminal drives an interactive session on a pseudo-terminal. The fixture
// reloads the school tables and makes a private directory before each test; login() and
// environment() keep the caller's own option files and history out, and a separate connection,
// db_, reads back what the program wrote. The REPL fixture adds helpers that type a line and wait
// for its answer, because the order of typing and waiting decides whether those tests are stable.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the file if it exists, so a test can reuse one script name. The temporary stream closes
// at the end of the statement, before a child process reads the file.
void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Puts a newline after each line, the last one included, as both scripts and printed results have
// it. No lines give an empty text.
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
  // Gathers lines into one statement and sends it when a line ends in a semicolon. A semicolon in
  // the middle of a line does not end a statement, and text after the last closing line is not
  // sent, so school.sql has to keep each statement's semicolon at a line end.
  for (std::string line; std::getline(lines, line);) {
    // Comment lines are recognised only when the dashes stand in the first column.
    if (line.rfind("--", 0) == 0) continue;
    statement += line + "\n";
    if (!line.empty() && line.back() == ';') {
      // The conversion takes the whole statement, so names and values reach the server in GBK
      // alike.
      db.exec(gbk(statement));
      statement.clear();
    }
  }
  std::string hex;
  // The loop variable is unsigned: a byte such as 0x89 then prints as "89" and not as a
  // sign-extended number.
  for (unsigned char byte : readFile(fs::path(CMDSQL_DEMO_DATA_DIR) / "photo-2001.png")) {
    char digits[3];
    // Two digits and the closing NUL fill the three characters. The padding matters, since 0x0a
    // has to become "0a"; a single digit would shift all that follow.
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  // As a hexadecimal literal the picture passes through the conversion to GBK and the SQL text
  // unharmed, which raw bytes would not.
  db.exec(gbk("update 学生 set 照片=0x" + hex + " where 学号='2001'"));
}

// Base of all tests here. The tables are loaded anew each time, so a test may change scores
// without affecting the next one.
class CmdsqlTest : public ::testing::Test {
 protected:
  // mkdtemp writes the final name into its argument, which is why the pattern is an array and not
  // a pointer to a literal. If it fails, the ASSERT ends the setup and the test body does not run.
  void SetUp() override {
    loadSchool(db_);
    char pattern[] = "/tmp/cmdsql-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Takes away scripts, traces, history and option files together, since the tests write them all
  // below this directory.
  void TearDown() override { fs::remove_all(dir_); }

  // The login of the private server, given on the command line.
  std::vector<std::string> login() const {
    // The option that turns option files off stands first, where the mysql clients demand it.
    // cmdsql() puts the test's own arguments after these, so they can add to the login.
    return {"--no-defaults", "-S", server_.socket,   "-u",
            server_.user,    "-D", server_.database, "--password=" + server_.password};
  }

  // HOME points to the test directory, so the program finds no personal .my.cnf there, and a test
  // can supply one by writing it. The library path lets the routine library be loaded by its bare
  // name. The trace setting is emptied so that a value from the caller's shell cannot fill a
  // stderr that must stay empty.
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
    // An entry of `extra` replaces the default of the same name, for instance another dictionary
    // path; the rest stays.
    for (const auto& [name, value] : extra) env[name] = value;
    return runProgram(CMDSQL_TOOL_PATH, arguments, env);
  }

  // Asks through the test's own connection, so it sees what cmdsql left in the table and not what
  // it claims. "none" stands for no value. The arguments are pasted into the SQL and must not
  // contain a quote.
  std::string score(const std::string& student, const std::string& course) {
    return utf8(db_.value(gbk("select 分数 from 成绩 where 学号='" + student + "' and 课程='" +
                              course + "'"))
                    .value_or("none"));
  }

  ServerSettings server_ = ServerSettings::fromEnvironment();
  // A connection apart from the one cmdsql opens. It loads the data, reads the results back and,
  // in the REPL tests, watches or kills the program's session.
  TestDatabase db_;
  fs::path dir_;
};

TEST_F(CmdsqlTest, ScriptRunsEveryVerbAndCarriesStateFromLineToLine) {
  const fs::path photo = dir_ / "2001.png";
  // A step with an empty `printed` expects no output whatever, as for comments and blank lines.
  struct Step {
    std::string line;
    std::string printed;
  };
  // The lines share one session and depend on their order. The first sets variables 1 and 2 for
  // the reads below it; the record line leaves the current row from which the name is then taken;
  // two write lines fill one row, which insert sends. In the last update --value 83 takes the
  // place of the 0 in the command.
  const std::vector<Step> steps = {
      {"# the variables stay set for the lines below", ""},
      {"vars 2001,数学", "2"},
      {"read {&R&select 姓名 from 学生 where 学号='取变量值(1)'}", "张三"},
      {"read {&R&select 分数 from 成绩 where 学号='取变量值(1)' and 课程='取变量值(2)'}", "95"},
      {"record select 学号, 姓名, 班级 from 学生 where 学号='2002'",
       "学号\t姓名\t班级\n2002\t李四\t高一(1)班"},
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
    // Silent steps add a line to the script but none to the expected output.
    if (!step.printed.empty()) printed.push_back(step.printed);
  }
  writeFile(dir_ / "script", joinLines(script));

  const Finished run = cmdsql({"run", (dir_ / "script").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, joinLines(printed));
  EXPECT_EQ(run.err, "");
  // The message gives only the size; this comparison shows that the bytes are unchanged too.
  EXPECT_EQ(readFile(photo), readFile(fs::path(CMDSQL_DEMO_DATA_DIR) / "photo-2001.png"));
  // The three scores confirm the insert gathered over two lines and both updates, seen from the
  // other connection.
  EXPECT_EQ(score("2003", "物理"), "86");
  EXPECT_EQ(score("2003", "数学"), "60");
  EXPECT_EQ(score("2003", "英语"), "83");
}

// A comment is echoed as it stands, a verb line behind the prompt, and the blank line between them
// not at all.
TEST_F(CmdsqlTest, EchoPrintsCommentsAndVerbLinesBeforeTheirResults) {
  writeFile(dir_ / "script", "# a heading\n\nvars a,b\n");
  const Finished run = cmdsql({"--echo", "run", (dir_ / "script").string()});
  EXPECT_EQ(run.out, "# a heading\ncmdsql> vars a,b\n2\n");
}

// One run of cmdsql: what it prints on stdout exactly, a line its stderr holds (or, empty, that
// stderr is empty), and its exit status.
struct Expected {
  std::string out;
  std::string errLine;
  int status = 0;
};

// stdout must match exactly, while for stderr a fragment is enough, because server messages go on
// with details that vary. An empty `errLine` demands an empty stderr, so an unexpected warning
// fails the case. `what` names the case in the report, and the checks do not stop the loop.
void expectRun(const Finished& run, const Expected& expected, const std::string& what) {
  EXPECT_EQ(run.status, expected.status) << what << "\n" << run.err;
  EXPECT_EQ(run.out, expected.out) << what << "\n" << run.err;
  if (expected.errLine.empty()) {
    EXPECT_EQ(run.err, "") << what;
  } else {
    EXPECT_NE(run.err.find(expected.errLine), std::string::npos) << what << "\n" << run.err;
  }
}

TEST_F(CmdsqlTest, EveryFailureOrEmptyAnswerSaysWhyAndTheStatusTellsIt) {
  const std::string photo = (dir_ / "photo").string();
  const std::string missing = (dir_ / "none.mdb").string();
  // Would lower the score of 2001 from 95 to 1. It is paired with options that must stop the run
  // beforehand, so the score at the end tells whether any of them let it through.
  const std::string update2001 = "{&U&成绩.分数&1&学号='2001' and 课程='数学'}";
  // The arguments follow the login, and the environment is laid over the fixture's defaults. An
  // empty `input` gives the program nothing on stdin.
  struct Case {
    std::vector<std::string> arguments;
    Environment environment;
    std::string input;  // standard input
    Expected expected;
  };
  // Status 0 goes with an answer, even an empty one or one with warnings; 1 with a command that
  // failed; 2 with wrong usage or text that cannot be converted; 3 with a lost connection. A
  // failed write, update or insert still prints "false". Messages from a batch name the source and
  // line: "-e:2" is the second -e, and "stdin:3" counts the blank line before it.
  const std::vector<Case> cases = {
      {{"read", "{&R&select 姓名 from 学生 where 学号='2001'}"}, {}, "", {"张三\n", "", 0}},
      {{"read", "hello"}, {}, "", {"hello\n", "", 0}},
      // An empty text that nothing went wrong for is an answer.
      {{"read", "{&R&select ''}"}, {}, "", {"\n", "", 0}},
      {{"--fail-empty", "read", "{&R&select ''}"},
       {},
       "",
       {"\n", "cmdsql: the answer is empty (--fail-empty)", 1}},
      {{"read", "{&R&select nosuch}"},
       {},
       "",
       {"", "cmdsql: error 1054 (42S22): Unknown column 'nosuch' in ", 1}},
      {{"read", "{&R&select 数学_绝对值(-5)}"},
       {{"CMDSQL_DICTIONARY", missing}},
       "",
       {"", "cmdsql: the command dictionary cannot be opened: " + missing + ": no such file", 1}},
      {{"read", "{&R&select 1}"},
       {{"CMDSQL_DICTIONARY", dir_.string()}},
       "",
       {"", dir_.string() + ": a folder, not a file", 1}},
      {{"read", "{&R&select 1}"},
       {{"CMDSQL_DICTIONARY_PASSWORD", "Not-This-0ne"}},
       "",
       {"", std::string(CMDSQL_SAMPLE_DICTIONARY) + ": wrong password", 1}},
      {{"-e", "vars 1,2", "-e", "read {&R&select 取变量值(3)}"},
       {},
       "",
       {"2\n", "cmdsql: -e:2: a variable beyond the values set (2 set, 取变量值(3) used)", 1}},
      {{"call", "{&Z&call(libnone.so,grade,1?2)}"},
       {},
       "",
       {"",
        "cmdsql: the routine library libnone.so cannot be loaded (system: libnone.so: cannot open",
        1}},
      {{"call", "{&Z&call(libschool_routines.so,nosuch,1?2)}"},
       {},
       "",
       {"", "the routine library libschool_routines.so has no entry nosuch", 1}},
      {{"write", "{&R&select 1}"}, {}, "", {"false\n", "the command has no Insert statements", 1}},
      {{"update", "{&U&成绩.分数&1&无此列=1}"},
       {},
       "",
       {"false\n", "cmdsql: error 1054 (42S22): Unknown column '无此列' in ", 1}},
      // The reason of a failed update or insert, the column-type lookup's included.
      {{"update", "{&U&无此表.分数&1&学号='2001'}"},
       {},
       "",
       {"false\n", "cmdsql: error 1146 (42S02): Table '", 1}},
      {{"update", "{&U&成绩.无此列&1&学号='2001'}"},
       {},
       "",
       {"false\n", "cmdsql: 成绩 has no column 无此列", 1}},
      {{"-e", "write {&I&无此表.分数&1}", "-e", "insert"},
       {},
       "",
       {"true\nfalse\n", "cmdsql: -e:2: error 1146 (42S02): Table '", 1}},
      // What the library skipped or left as written is a warning; the answer stands.
      {{"update", "{&U&成绩.分数&1}"},
       {},
       "",
       {"true\n",
        "cmdsql: warning: a statement not of the form {&U&TABLE.FIELD&VALUE&CONDITION} is "
        "skipped: {&U&成绩.分数&1}",
        0}},
      {{"write", "{&I&成绩&1}"},
       {},
       "",
       {"true\n", "warning: a statement not of the form {&I&TABLE.FIELD&VALUE} is skipped", 0}},
      {{"read", "{&R&selct 1}"},
       {},
       "",
       {"{&R&selct 1}\n", "cmdsql: warning: no {&R&select marker: the Read statement is left", 0}},
      {{"read", "{R&select 1}"}, {}, "", {"{R&select 1}\n", "warning: no {&R&select marker", 0}},
      {{"update", "{&I&成绩.分数&1}"},
       {},
       "",
       {"false\n", "warning: a statement of another kind is left out: {&I&成绩.分数&1}", 1}},
      {{"read", "\"a\"#\"取字段值(姓名)\""},
       {},
       "",
       {"a取字段值(姓名)\n", "warning: 取字段值(姓名) is left as written: there is no current", 0}},
      // The server's warnings only when asked for.
      {{"read", "{&R&select cast('12abc' as signed)}"}, {}, "", {"12\n", "", 0}},
      {{"--show-warnings", "read", "{&R&select cast('12abc' as signed)}"},
       {},
       "",
       {"12\n", "cmdsql: Warning (Code 1292): Truncated incorrect INTEGER value: '12abc'", 0}},
      // Those of each statement the command sent, in the order they ran, the library's own beside
      // them; and those of the tool's own query.
      {{"--show-warnings", "read",
        "{&R&select cast('3z' as signed) + {&R&select cast('2y' as signed)}}"},
       {},
       "",
       {"5\n",
        "cmdsql: Warning (Code 1292): Truncated incorrect INTEGER value: '2y'\n"
        "cmdsql: Warning (Code 1292): Truncated incorrect INTEGER value: '3z'\n",
        0}},
      {{"--show-warnings", "update", "{&U&成绩.分数&1};{&U&成绩.分数&1&学号='none'}"},
       {},
       "",
       {"true\n", "cmdsql: warning: a statement not of the form", 0}},
      {{"--show-warnings", "-B", "query", "select cast('4q' as signed) v"},
       {},
       "",
       {"v\n4\n", "cmdsql: Warning (Code 1292): Truncated incorrect INTEGER value: '4q'", 0}},
      {{"photo", "{&R&select 姓名 from 学生 where 学号='2001'}", "-o", photo},
       {},
       "",
       {"", "no photo", 1}},
      {{"photo", "{&R&select 照片 from 学生 where 学号='2002'}", "-o", photo},
       {},
       "",
       {"", "no photo: the value is NULL or empty; nothing written", 1}},
      {{"record", "select * from 学生 where 0"}, {}, "", {"", "no row", 1}},
      {{"record", "select * from 无此表"}, {}, "", {"", "cmdsql: error 1146 (42S02): Table '", 1}},
      // Options that fail stop the run before the verb: the update below never runs.
      {{"--vars", "\xf0\x9f\x98\x80", "update", update2001},
       {},
       "",
       {"", "cmdsql: --vars: the text holds \"\xf0\x9f\x98\x80\", which GBK cannot encode", 2}},
      {{"--record", "select * from 学生 where 0", "update", update2001},
       {},
       "",
       {"", "cmdsql: --record: the query gave no row", 1}},
      {{"--dry-run", "--record", "select * from 无此表", "update", update2001},
       {},
       "",
       {"", "cmdsql: --record: error 1146", 1}},
      // --vars and --record print nothing unless asked to.
      {{"--vars", "2001", "read", "{&R&select 姓名 from 学生 where 学号='取变量值(1)'}"},
       {},
       "",
       {"张三\n", "", 0}},
      {{"--verbose", "--vars", "2001", "--record", "select 学号 from 学生 where 学号='2002'",
        "read", "{&R&select 姓名 from 学生 where 学号='取变量值(1)'}"},
       {},
       "",
       {"1\n学号\n2002\n张三\n", "", 0}},
      // Verbs without their argument, and other usage errors.
      {{"read"}, {}, "", {"", "read needs a command", 2}},
      {{"call"}, {}, "", {"", "call needs a command", 2}},
      {{"write"}, {}, "", {"", "write needs a command", 2}},
      {{"update"}, {}, "", {"", "update needs a command", 2}},
      {{"vars"}, {}, "", {"", "vars needs the values", 2}},
      {{"frobnicate"}, {}, "", {"", "unknown verb \"frobnicate\"", 2}},
      {{"--frobnicate", "read", "x"}, {}, "", {"", "unknown option --frobnicate", 2}},
      {{"photo", "x"}, {}, "", {"", "-o FILE", 2}},
      {{"read", "x", "--value", "1"}, {}, "", {"", "--value", 2}},
      {{"read", "x", "-D"}, {}, "", {"", "needs a value", 2}},
      {{"-P", "http", "read", "x"}, {}, "", {"", "port", 2}},
      {{"--encoding", "latin1", "read", "x"}, {}, "", {"", "utf-8 or gbk", 2}},
      {{"insert", "x"}, {}, "", {"", "no argument", 2}},
      {{"read", "\xf0\x9f\x98\x80"}, {}, "", {"", "which GBK cannot encode", 2}},
      {{"read", "\xff\xfe"}, {}, "", {"", "not valid UTF-8 (byte \\xff)", 2}},
      {{"--encoding=GBK", "read", gbk("李四")}, {}, "", {gbk("李四") + "\n", "", 0}},
      // A text in the other encoding than the one given is named, and nothing runs.
      {{"--encoding=gbk", "update", update2001},
       {},
       "",
       {"", "the text is UTF-8, not GBK as --encoding gbk says", 2}},
      {{"read", gbk("李四")}, {}, "", {"", "it reads as GBK: give --encoding gbk", 2}},
      {{"--encoding=gbk", "read", "\x81"}, {}, "", {"", "not valid GBK (byte \\x81)", 2}},
      {{"--encoding", "Utf8", "read", "李四"}, {}, "", {"李四\n", "", 0}},
      // Batch use: -e lines and standard input stop at the first failing line, --force goes on.
      {{"-e", "read {&R&select nosuch}", "-e", "read x"},
       {},
       "",
       {"", "cmdsql: -e:1: error 1054 (42S22)", 1}},
      {{"--force", "-e", "read {&R&select nosuch}", "-e", "read x"},
       {},
       "",
       {"x\n", "cmdsql: -e:1: error 1054 (42S22)", 1}},
      {{},
       {},
       "read a\n\nread {&R&select nosuch}\nread b\n",
       {"a\n", "cmdsql: stdin:3: error 1054", 1}},
      {{"run", "-"}, {}, "vars 1,2\nread b\n", {"2\nb\n", "", 0}},
      // A lost connection stops a script, --force or not, with 3.
      {{"--force", "-e", "read {&R&select 1}", "-e", "record kill connection_id()", "-e", "read x"},
       {},
       "",
       {"1\n", "cmdsql: lost the connection to the server: error ", 3}},
      {{"help", "read"},
       {},
       "",
       {"read CMD                 evaluates a read command and prints its text\n", "", 0}},
      {{"help", "trace"},
       {},
       "",
       {"trace on|off             switches the library's trace (to stderr or --trace's file)\n", "",
        0}},
      {{"help", "nosuch"}, {}, "", {"", "no help for \"nosuch\": not a verb or a command", 2}},
      {{"update", "--help"},
       {},
       "",
       {"update CMD [--value V]   runs the Update statements of CMD\n", "", 0}},
  };
  // Calls runProgram directly because these cases also need standard input, which cmdsql() of the
  // fixture does not pass on.
  for (const Case& c : cases) {
    std::vector<std::string> all = login();
    all.insert(all.end(), c.arguments.begin(), c.arguments.end());
    Environment env = environment();
    for (const auto& [name, value] : c.environment) env[name] = value;
    std::string what;
    for (const std::string& argument : c.arguments) what += argument + " ";
    expectRun(runProgram(CMDSQL_TOOL_PATH, all, env, c.input), c.expected, what);
  }
  // Two of the cases above name this path, one with a text column and one with a NULL picture.
  EXPECT_FALSE(fs::exists(photo)) << "a failed photo leaves no file";
  EXPECT_EQ(score("2001", "数学"), "95") << "a failed option ran the verb";
}

// query and record show a result as the mysql client does, in each of its formats.
TEST_F(CmdsqlTest, QueryAndRecordShowResultsInTheFormatsOfTheMysqlClient) {
  // Ordered by the first column, so the rows come in a fixed sequence whatever the server's plan.
  const std::string two = "select 学号, 姓名 from 学生 where 学号 in ('2001','2002') order by 1";
  // After the C++ literal, the SQL text holds a real tab and two backslashes, which the server
  // reads as one. The value is therefore a, tab, b, backslash, c: batch output escapes both
  // characters, and -r prints them raw. The last column is an empty string, so the line ends in a
  // tab and differs from the word NULL before it.
  const std::string odd = "select 'a\tb\\\\c' as v, NULL as n, '' as e";
  const fs::path tee = dir_ / "tee";
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  };
  // A result without rows still prints its column name in batch form but becomes "Empty set" in
  // table form. A Chinese character takes two columns, so a heading of two characters is as wide
  // as "2001", and the border has 4 + 2 = 6 dashes. record prints the first row alone and then
  // says how many there were.
  const std::vector<Case> cases = {
      // Batch, the default for a pipe: names first, NULL as NULL, tab and backslash escaped.
      {{"query", two}, "学号\t姓名\n2001\t张三\n2002\t李四\n"},
      {{"query", odd}, "v\tn\te\na\\tb\\\\c\tNULL\t\n"},
      {{"-N", "-r", "query", odd}, "a\tb\\c\tNULL\t\n"},
      {{"-B", "query", "select 1 from 学生 where 0"}, "1\n"},
      // The table, wide characters two columns each.
      {{"-t", "query", two},
       "+------+------+\n| 学号 | 姓名 |\n+------+------+\n| 2001 | 张三 |\n| 2002 | 李四 |\n"
       "+------+------+\n2 rows in set\n"},
      {{"-t", "-N", "query", "select NULL as n"}, "+------+\n| NULL |\n+------+\n1 row in set\n"},
      {{"-t", "query", "select 1 from 学生 where 0"}, "Empty set\n"},
      {{"-t", "query", "update 学生 set 姓名=姓名 where 0"}, "Query OK, 0 rows affected\n"},
      // Vertical, with -E or a trailing \G.
      {{"-E", "query", two},
       "*************************** 1. row ***************************\n学号: 2001\n姓名: 张三\n"
       "*************************** 2. row ***************************\n学号: 2002\n姓名: 李四\n"
       "2 rows in set\n"},
      {{"-e", "record " + two + " \\G"},
       "*************************** 1. row ***************************\n学号: 2001\n姓名: 张三\n"
       "row 1 of 2\n"},
      {{"-t", "record", two},
       "+------+------+\n| 学号 | 姓名 |\n+------+------+\n| 2001 | 张三 |\n+------+------+\n"
       "row 1 of 2\n"},
      {{"--tee=" + tee.string(), "query", "select 'teed'"}, "teed\nteed\n"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& argument : c.arguments) what += argument + " ";
    expectRun(cmdsql(c.arguments), {c.out, "", 0}, what);
  }
  // The tee file receives the same text as stdout, not a replacement for it.
  EXPECT_EQ(readFile(tee), "teed\nteed\n");
  expectRun(cmdsql({"query", "select nosuch"}),
            {"", "cmdsql: error 1054 (42S22): Unknown column 'nosuch' in ", 1}, "error");
}

// cmdsql translate needs no server: the command after the library's substitution and
// translation, and each function name the dictionary does not hold.
TEST_F(CmdsqlTest, TranslateShowsTheCommandAsTheLibraryRewritesItWithoutAServer) {
  // The socket does not exist, so an attempt to connect would end the run with an error. The
  // variable 7 is there for the first command to substitute.
  const std::vector<std::string> noServer = {"--no-defaults", "-S", "/nonexistent", "--vars", "7"};
  // Goes through bare(), since cmdsql() would add the working login and hide a connection attempt.
  auto run = [&](const std::vector<std::string>& arguments, const Environment& extra = {}) {
    std::vector<std::string> all = noServer;
    all.insert(all.end(), arguments.begin(), arguments.end());
    return bare(all, extra);
  };
  expectRun(run({"translate", "{&R&select 数学_绝对值(取变量值(1)), 字符串_连接('a','b')}"}),
            {"{&R&select ABS(7), CONCAT('a','b')}\n", "", 0}, "known names");
  // One name is known and is still translated; the unknown one stands as written. Although used
  // twice, it is reported once, and the status is 1 even though the text is printed.
  expectRun(run({"translate", "{&R&select 数学_绝对值(1) + 数学_没有(2) + 数学_没有(3)}"}),
            {"{&R&select ABS(1) + 数学_没有(2) + 数学_没有(3)}\n",
             "cmdsql: not in the dictionary: 数学_没有()\n", 1},
            "an unknown name");
  // Without a dictionary nothing is printed, so an untranslated command cannot be taken for a
  // result.
  const std::string missing = (dir_ / "none.mdb").string();
  expectRun(run({"translate", "{&R&select 数学_绝对值(1)}"}, {{"CMDSQL_DICTIONARY", missing}}),
            {"", "the command dictionary cannot be opened: " + missing, 1}, "no dictionary");
}

// The row that an insert wrote without a field is in the table, and the message says so, so that
// nobody writes it again.
TEST_F(CmdsqlTest, AnInsertWrittenWithoutAFieldSaysWhichRowAndWithoutWhat) {
  // The first write mixes two good fields with one that the table does not have, and the second
  // adds the score. Insert then answers false, although it wrote a row.
  const Finished run =
      cmdsql({"-e", "write {&I&成绩.学号&\"2004\"};{&I&成绩.无此列&1};{&I&成绩.课程&\"音乐\"}",
              "-e", "write {&I&成绩.分数&70}", "-e", "insert"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "true\ntrue\nfalse\n");
  // Compared in full, since this message is what keeps a user from repeating the insert. It names
  // the third -e, where insert ran, and not the write that held the bad field.
  EXPECT_EQ(run.err,
            "cmdsql: -e:3: the row of 成绩 was written without 无此列 (成绩 has no column "
            "无此列)\n");
  // The row is in the table with the three good fields.
  EXPECT_EQ(score("2004", "音乐"), "70");
}

// The picture goes out without conversion and without the line that tells its size, so redirected
// output is a usable file.
TEST_F(CmdsqlTest, PhotoBytesGoToStandardOutputWithDashO) {
  const Finished run = cmdsql({"photo", "{&R&select 照片 from 学生 where 学号='2001'}", "-o", "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, readFile(fs::path(CMDSQL_DEMO_DATA_DIR) / "photo-2001.png"));
  EXPECT_EQ(run.err, "");
}

TEST_F(CmdsqlTest, CannotConnectExitsWithThreeAndTheServersErrorNumber) {
  const std::string none = (dir_ / "none.cnf").string();
  struct Case {
    std::vector<std::string> arguments;
    Expected expected;
  };
  // Failures to connect end with 3 and carry the error number; an option file that was named but
  // cannot be read ends with 2, before any connection is tried. For the unknown user only the
  // SQLSTATE and the text are fixed.
  const std::vector<Case> cases = {
      {{"--no-defaults", "-S", server_.socket, "-u", server_.user, "--password=wrong", "read", "x"},
       {"", "cmdsql: cannot connect: error 1045 (28000): Access denied", 3}},
      {{"--no-defaults", "-S", server_.socket, "-u", "nobody", "--password=x", "read", "x"},
       {"", " (28000): Access denied", 3}},
      {{"--no-defaults", "-h", "127.0.0.1", "-P", "1", "-u", "x", "read", "x"},
       {"", "cannot connect: error 2002 (HY000): Can't connect", 3}},
      {{"--no-defaults", "-S", (dir_ / "none.sock").string(), "read", "x"},
       {"", "cannot connect: error 2002 (HY000)", 3}},
      {{"--defaults-file=" + none, "read", "x"},
       {"", "cmdsql: cannot read the option file " + none + ": No such file or directory", 2}},
      {{"--defaults-extra-file=" + none, "read", "x"},
       {"", "cannot read the option file " + none, 2}},
  };
  // bare() is needed here: the fixture's login would supply the very settings these cases get
  // wrong.
  for (const Case& c : cases) expectRun(bare(c.arguments), c.expected, c.arguments.back());
}

TEST_F(CmdsqlTest, ScriptsAreCheckedWholeBeforeTheirFirstLineRuns) {
  // A byte-order mark, a comment, a command over several lines while a { is open or a line ends
  // with \.
  writeFile(dir_ / "good",
            "\xef\xbb\xbfvars 2001\n"
            "# a comment\n"
            "read {&R&select 姓名\n"
            "  from 学生 where 学号='取变量值(1)'}\n"
            "read \"A\"#\\\n"
            "\"B\"\n");
  // Three results from six lines: the mark before the first verb is ignored, the open brace joins
  // two lines, and the backslash joins the last two into one expression that gives "AB".
  expectRun(cmdsql({"run", (dir_ / "good").string()}), {"1\n张三\nAB\n", "", 0}, "good");

  const std::string script = (dir_ / "script").string();
  // First line of each script below. It is correct and would change a score, so it shows whether
  // anything ran before the later line was rejected.
  const std::string update = "update {&U&成绩.分数&1&学号='2001' and 课程='数学'}\n";
  struct Case {
    std::string text;
    std::string errLine;
  };
  const std::vector<Case> cases = {
      {update + "read ok\nread \xf0\x9f\x98\x80\n",
       script + ":3: the text holds \"\xf0\x9f\x98\x80\", which GBK cannot encode"},
      {update + "read \xff\n", script + ":2: the text is not valid UTF-8 (byte \\xff)"},
      {update + "frobnicate now\n", script + ":2: unknown verb \"frobnicate\""},
      {update + "read {&R&select 1\n\n",
       script + ":2: the command ends with the script while a { is open"},
      {update + "run other\n", script + ":2: run cannot be used inside a script"},
      {update + "source other\n", script + ":2: source cannot be used inside a script"},
  };
  for (const Case& c : cases) {
    writeFile(script, c.text);
    // Status 2 and an empty stdout: the good first line did not even print its "true".
    expectRun(cmdsql({"run", script}), {"", "cmdsql: " + c.errLine, 2}, c.text);
  }
  // The database confirms that none of the six scripts ran its update.
  EXPECT_EQ(score("2001", "数学"), "95");
}

// quit, help and trace on|off work in scripts as in the REPL.
TEST_F(CmdsqlTest, ScriptsTakeQuitHelpAndTrace) {
  writeFile(dir_ / "script",
            "help trace\n"
            "trace on\n"
            "read traced\n"
            "trace off;\n"
            "read quiet\n"
            "quit\n"
            "read never\n");
  const Finished run = cmdsql({"run", (dir_ / "script").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // Help goes to stdout like an answer, the switching of the trace prints nothing, and the line
  // after quit does not run.
  EXPECT_EQ(run.out,
            "trace on|off             switches the library's trace (to stderr or "
            "--trace's file)\ntraced\nquiet\n");
  EXPECT_NE(run.err.find("[cmdsql] command DLL_执行读命令处理 command=\"traced\""),
            std::string::npos)
      << run.err;
  // The second read comes after the trace was switched off, this time with a semicolon after the
  // command, so its text must not reach stderr.
  EXPECT_EQ(run.err.find("quiet"), std::string::npos) << run.err;
}

// Standard input from a pipe: each line runs when it arrives, not when the pipe closes.
TEST_F(CmdsqlTest, StandardInputRunsEachLineAsItArrives) {
  // Index 0 is the reading end and index 1 the writing end of each pipe. The test needs its own
  // fork because runProgram() returns only after the program has finished, while here the answer
  // must be seen during the run.
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child gets the pipes as its stdin and stdout and closes the parent's ends. If it kept
    // the writing end of its own input, it would not see the end of input later.
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[1]);
    close(fromChild[0]);
    std::vector<std::string> arguments = login();
    // execv wants an array of pointers closed by a null. The pointers lead into `arguments`, which
    // therefore must not change once they are taken.
    std::vector<char*> argv{const_cast<char*>(CMDSQL_TOOL_PATH)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Set in the child only, so the environment of the test program is left alone.
    for (const auto& [name, value] : environment()) setenv(name.c_str(), value.c_str(), 1);
    execv(CMDSQL_TOOL_PATH, argv.data());
    // Reached only if execv fails. _exit leaves without running the exit handlers and buffers
    // copied from the test program, and 127 then fails the check of the status.
    _exit(127);
  }
  // The parent lets go of the child's ends. An open writing end of fromChild would keep the last
  // read loop waiting forever.
  close(toChild[0]);
  close(fromChild[1]);
  ASSERT_EQ(write(toChild[1], "read first\n", 11), 11);
  // The answer comes while the pipe is still open.
  std::string out;
  char buffer[64];
  // A program that waited for the end of its input would block this loop. One read may bring a
  // part of the line, so it goes on to the newline; an error or an early end leaves `out` short
  // and fails the comparison.
  while (out.find('\n') == std::string::npos) {
    const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(out, "first\n");
  ASSERT_EQ(write(toChild[1], "read second\n", 12), 12);
  // Closing the pipe is the end of input that lets the program finish.
  close(toChild[1]);
  for (ssize_t n; (n = read(fromChild[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(fromChild[0]);
  int status = 0;
  // Collects the child and its status, so that no zombie stays behind.
  waitpid(pid, &status, 0);
  EXPECT_EQ(out, "first\nsecond\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(CmdsqlTest, OptionFilesGiveTheCmdsqlGroupAndAnExtraFile) {
  // The login is split on purpose: this file has the user, the password and the encoding, and
  // .my.cnf the socket and the database. A connection succeeds only if both are read.
  writeFile(dir_ / "extra.cnf", "[cmdsql]\nencoding=GBK\n[client]\nuser=" + server_.user +
                                    "\npassword=" + server_.password + "\n");
  // Found through HOME, which is the test directory. The port in the server's group is a trap: it
  // must not be taken over.
  writeFile(dir_ / ".my.cnf", "[client]\nsocket=" + server_.socket + "\n[cmdsql]\ndatabase=" +
                                  server_.database + "\n[mysqld]\nport=1\n");
  const std::string extra = "--defaults-extra-file=" + (dir_ / "extra.cnf").string();
  // The encoding comes from the extra file, so both the argument and the expected answer are in
  // GBK although no option says so.
  expectRun(bare({extra, "read", gbk("{&R&select 姓名 from 学生 where 学号='2002'}")}),
            {gbk("李四") + "\n", "", 0}, "extra file");
  // The command line wins over the files.
  expectRun(
      bare({extra, "--encoding=utf-8", "read", "{&R&select 姓名 from 学生 where 学号='2002'}"}),
      {"李四\n", "", 0}, "command line wins");
  // Shows the merged options of both files, one to a line, with stars in place of the password.
  const Finished printed = bare({extra, "--print-defaults"});
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("--socket=" + server_.socket + "\n"), std::string::npos);
  EXPECT_NE(printed.out.find("--encoding=GBK\n"), std::string::npos);
  EXPECT_NE(printed.out.find("--password=*****\n"), std::string::npos);
  EXPECT_EQ(printed.out.find("--port"), std::string::npos) << "the server's group is not ours";
  EXPECT_EQ(printed.out.find(server_.password), std::string::npos);
  // A key of the [cmdsql] group that cmdsql does not know stops the run, named; in [client]
  // it belongs to another program.
  writeFile(dir_ / "typo.cnf", "[client]\nno-beep\n[cmdsql]\nfail_emtpy\n");
  // The key is reported with a dash although the file has an underscore. The unfamiliar key in the
  // [client] group of the same file raises no complaint.
  expectRun(bare({"--defaults-extra-file=" + (dir_ / "typo.cnf").string(), "read", "x"}),
            {"", "typo.cnf: unknown option 'fail-emtpy' in the [cmdsql] group", 2}, "typo");
}

TEST_F(CmdsqlTest, HelpVersionAndSettingsNameWhatIsInUse) {
  // Run without a login, so help and settings have to work when no server is given.
  const Finished help = bare({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text :
       {"CMDSQL_DICTIONARY ", "CMDSQL_DICTIONARY_PASSWORD", "CMDSQL_DICTIONARY_CODEPAGE",
        "CMDSQL_TRACE", "--print-settings", "-e, --execute"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  // The help shows the dictionary path in effect for this run and not just the name of the
  // setting.
  EXPECT_NE(help.out.find("dictionary       " + std::string(CMDSQL_SAMPLE_DICTIONARY) + "\n"),
            std::string::npos)
      << help.out;
  // With no setting, the sample dictionary beside the built library is the one in use.
  const Finished settings = bare({"--print-settings"}, {{"CMDSQL_DICTIONARY", ""}});
  EXPECT_EQ(settings.status, 0);
  EXPECT_NE(settings.out.find("命令库.mdb\n"), std::string::npos) << settings.out;
  EXPECT_EQ(settings.out.find("not found"), std::string::npos) << settings.out;
  // Printing a path does not prove that the file can be used; translating the function and getting
  // 7 for -7 does.
  expectRun(cmdsql({"read", "{&R&select 数学_绝对值(-7)}"}, {{"CMDSQL_DICTIONARY", ""}}),
            {"7\n", "", 0}, "the dictionary beside the library");
  for (const char* option : {"--version", "-V"}) {
    const Finished version = bare({option});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("cmdsql ", 0), 0u) << version.out;
  }
}

TEST_F(CmdsqlTest, ConnectsThroughTheClientGroupOfAnOptionFile) {
  // The whole login is in the file, database included, so the command line below has nothing but
  // the file name.
  writeFile(dir_ / "login.cnf", "[client]\nsocket=" + server_.socket + "\nuser=" + server_.user +
                                    "\npassword=" + server_.password +
                                    "\ndatabase=" + server_.database + "\n");
  const Finished run = bare({"--defaults-file=" + (dir_ / "login.cnf").string(), "read",
                             "{&R&select 姓名 from 学生 where 学号='2004'}"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "赵六\n");
  // The usual option files are read from the home directory too.
  fs::copy_file(dir_ / "login.cnf", dir_ / ".my.cnf");
  // After the copy to the home directory the same login is found without any option.
  EXPECT_EQ(bare({"read", "{&R&select 姓名 from 学生 where 学号='2003'}"}).out, "王五\n");
}

TEST_F(CmdsqlTest, TextsAreConvertedBothWaysUnlessTheEncodingIsGbk) {
  // UTF-8 in, UTF-8 out: the library saw GBK, as the comparison with the server's GBK shows.
  Finished run = cmdsql({"read", "\"名字：\"#\"{&R&select 姓名 from 学生 where 学号='2001'}\""});
  // The label comes from the command line and the name from the server. If only one of them were
  // converted, the joined text would be garbled.
  EXPECT_EQ(run.out, "名字：张三\n");
  // GBK in, GBK out, unchanged.
  run = cmdsql({"--encoding", "gbk", "read", gbk("{&R&select 姓名 from 学生 where 学号='2002'}")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, gbk("李四") + "\n");
  // A byte that is no GBK character is shown, not passed to the terminal.
  run = cmdsql({"read", "{&R&select unhex('41FF42')}"});
  // 41 and 42 are A and B. FF begins no GBK character and appears as the four characters \xff.
  EXPECT_EQ(run.out, "A\\xffB\n");
}

// One connection pretends and the other checks: the program answers as if the changes were made,
// and db_ must not find them.
TEST_F(CmdsqlTest, DryRunShowsTheStatementsAndChangesNothing) {
  writeFile(dir_ / "script",
            "write {&I&成绩.学号&\"2004\"};{&I&成绩.课程&\"物理\"};{&I&成绩.分数&70}\n"
            "insert\n"
            "update {&U&成绩.分数&10&学号='2001' and 课程='数学'}\n");
  const Finished run = cmdsql({"--dry-run", "run", (dir_ / "script").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // One "true" for each of write, insert and update, the same as in a real run.
  EXPECT_EQ(run.out, "true\ntrue\ntrue\n");
  // The statements and the note that they were undone go to stderr, so stdout stays comparable
  // with a real run.
  EXPECT_NE(run.err.find("rolled back"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("INSERT into 成绩"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("update 成绩 set"), std::string::npos) << run.err;
  // The row never became visible outside, and the score kept its old value.
  EXPECT_EQ(score("2004", "物理"), "none");
  EXPECT_EQ(score("2001", "数学"), "95");
}

TEST_F(CmdsqlTest, ReplRunsVerbsWithLineEditingOnATerminal) {
  std::vector<std::string> arguments = login();
  arguments.push_back("repl");
  Environment env = environment();
  // Chinese text can be typed only in a UTF-8 locale, and a dumb terminal keeps cursor movements
  // out of the output that the test searches.
  env["LC_ALL"] = "C.UTF-8";
  env["TERM"] = "dumb";
  Terminal terminal(CMDSQL_TOOL_PATH, arguments, env);
  // Typing starts after the prompt has appeared, when the line editor is ready to read.
  ASSERT_TRUE(terminal.readUntil("cmdsql> ")) << terminal.output();
  terminal.type("vars 2002\r");
  // "\r" is the Enter key. The terminal turns each newline of the program into "\r\n", and the
  // newline before the 1 makes sure that the answer is meant and not a digit in the echoed line.
  ASSERT_TRUE(terminal.readUntil("\n1\r\n")) << terminal.output();
  terminal.type("read {&R&select 姓名 from 学生 where 学号='取变量值(1)'}\r");
  EXPECT_TRUE(terminal.readUntil("李四\r\n")) << terminal.output();
  terminal.type("write {&I&成绩.学号&\"2002\"};{&I&成绩.课程&\"物理\"}\r");
  EXPECT_TRUE(terminal.readUntil("true\r\n")) << terminal.output();
  // Three lines are sent without waiting between them; the empty answer of the last one shows that
  // all were run.
  terminal.type("write {&I&成绩.分数&77}\r");
  terminal.type("insert\r");
  terminal.type("read {&R&select ''}\r");
  EXPECT_TRUE(terminal.readUntil("(empty text)")) << terminal.output();
  terminal.type("frobnicate\r");
  EXPECT_TRUE(terminal.readUntil("unknown verb")) << terminal.output();
  terminal.type("quit\r");
  // An unknown verb during the session does not affect the exit status after quit.
  EXPECT_EQ(terminal.wait(), 0) << terminal.output();
  EXPECT_EQ(score("2002", "物理"), "77");
  // libedit writes each line of its history file with spaces escaped.
  EXPECT_NE(readFile(dir_ / "history").find("2002"), std::string::npos);
}

// The REPL on a pseudo-terminal, logged in as the test user.
class ReplTest : public CmdsqlTest {
 protected:
  // Options go before the verb. The ASSERT leaves only this helper, so a test goes on to its own
  // checks even if no prompt came.
  void start(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = login();
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back("repl");
    Environment env = environment();
    env["LC_ALL"] = "C.UTF-8";
    env["TERM"] = "dumb";
    terminal_ = std::make_unique<Terminal>(CMDSQL_TOOL_PATH, arguments, env);
    ASSERT_TRUE(terminal_->readUntil("cmdsql> ")) << terminal_->output();
  }

  // Types a line and waits for `answer` in what follows, then for the next prompt: text typed
  // ahead of the prompt may be dropped when libedit sets up the terminal.
  bool line(const std::string& text, const std::string& answer) {
    // Notes where the output stands before typing, so an equal answer from an earlier line cannot
    // satisfy the wait.
    const std::size_t from = terminal_->mark();
    terminal_->type(text + "\r");
    // The typed line is echoed and searched too. An answer that also occurs in the command needs a
    // line end or other text that the echo does not have.
    if (!terminal_->readUntil(answer, from)) return false;
    // Looks for the prompt behind the answer and not from the start. The two characters fit both
    // "cmdsql> " and the continuation prompt "    -> ".
    return terminal_->readUntil("> ", terminal_->output().find(answer, from) + answer.size());
  }

  // The statements the server is running that begin with `sql`.
  int running(const std::string& sql) {
    // The query leaves out its own connection. `sql` becomes part of a LIKE pattern, where % and _
    // are wildcards.
    return std::stoi(db_.value("select count(*) from information_schema.processlist where info "
                               "like '" +
                               sql + "%' and id <> connection_id()")
                         .value_or("0"));
  }

  // Null until start() or the test itself creates it, since some tests run a single verb instead
  // of the REPL.
  std::unique_ptr<Terminal> terminal_;
};

TEST_F(ReplTest, CtrlCCancelsTheRunningStatementAndTheSessionGoesOn) {
  start();
  ASSERT_TRUE(line("vars 2003", "\r\n1\r\n")) << terminal_->output();
  // Ctrl-C while typing drops the line.
  terminal_->type("read dropped");
  // Waits for the echo, so that Ctrl-C meets a line that has really been typed.
  ASSERT_TRUE(terminal_->readUntil("dropped"));
  std::size_t from = terminal_->mark();
  terminal_->type("\x03");
  ASSERT_TRUE(terminal_->readUntil("cmdsql> ", from)) << terminal_->output();
  // The word is joined by the server, so "kept" can come only from the answer and not from the
  // echo of the command.
  ASSERT_TRUE(line("read {&R&select concat('ke', 'pt')}", "kept\r\n")) << terminal_->output();
  EXPECT_EQ(terminal_->output().find("dropped\r\n"), std::string::npos) << terminal_->output();

  // Ctrl-C while a statement runs cancels it on the server.
  from = terminal_->mark();
  terminal_->type("read {&R&select sleep(20)}\r");
  // Polls up to 100 times at 50 ms, about 5 seconds, until the server lists the statement. A
  // Ctrl-C sent sooner could arrive before there is anything to cancel.
  for (int i = 0; i < 100 && running("select sleep(20)") == 0; ++i) usleep(50 * 1000);
  ASSERT_EQ(running("select sleep(20)"), 1);
  const auto interrupted = std::chrono::steady_clock::now();
  // Marked again after the wait, so the prompt looked for is the one that follows the
  // interruption.
  from = terminal_->mark();
  terminal_->type("\x03");
  ASSERT_TRUE(terminal_->readUntil("cmdsql> ", from)) << terminal_->output();
  // Well before the statement's 20 seconds; the exact time is the benchmarks' business.
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(10));
  EXPECT_NE(terminal_->output().find("interrupted", from), std::string::npos)
      << terminal_->output();
  // The prompt alone would not prove this: the server itself must have stopped the statement, not
  // just the client its waiting.
  EXPECT_EQ(running("select sleep(20)"), 0);
  // The variables and the connection are still there.
  EXPECT_TRUE(line("read {&R&select 姓名 from 学生 where 学号='取变量值(1)'}", "王五\r\n"))
      << terminal_->output();
  terminal_->type("\\q\r");
  EXPECT_EQ(terminal_->wait(), 0) << terminal_->output();
}

// Ctrl-C on a one-shot verb cancels its statement on the server before cmdsql exits.
TEST_F(ReplTest, CtrlCOnAOneShotVerbCancelsItsStatement) {
  // Not started through start(), because a single verb shows no prompt to wait for.
  std::vector<std::string> arguments = login();
  arguments.insert(arguments.end(), {"read", "{&R&select sleep(20)}"});
  Environment env = environment();
  env["LC_ALL"] = "C.UTF-8";
  terminal_ = std::make_unique<Terminal>(CMDSQL_TOOL_PATH, arguments, env);
  for (int i = 0; i < 100 && running("select sleep(20)") == 0; ++i) usleep(50 * 1000);
  ASSERT_EQ(running("select sleep(20)"), 1);
  terminal_->type("\x03");
  // An interrupted verb counts as failed, with status 1.
  EXPECT_EQ(terminal_->wait(), 1) << terminal_->output();
  EXPECT_NE(terminal_->output().find("interrupted"), std::string::npos) << terminal_->output();
  // Asked once and without polling: when the program has ended, the statement must already be
  // gone.
  EXPECT_EQ(running("select sleep(20)"), 0);
}

// On a terminal an empty answer is told apart from a blank line; a pipe gets the blank line.
TEST_F(ReplTest, AnEmptyAnswerOnATerminalSaysSo) {
  std::vector<std::string> arguments = login();
  arguments.insert(arguments.end(), {"read", "{&R&select NULL}"});
  terminal_ = std::make_unique<Terminal>(CMDSQL_TOOL_PATH, arguments, environment());
  EXPECT_EQ(terminal_->wait(), 0) << terminal_->output();
  // The complete output of the run: no banner and no prompt, only the note in place of the empty
  // line.
  EXPECT_EQ(terminal_->output(), "(empty text)\r\n");
}

// The REPL's commands as the mysql client has them, and the banner that says where it is.
TEST_F(ReplTest, StatusUseSourceAndClearAsTheMysqlClientHasThem) {
  writeFile(dir_ / "sourced", "vars 2001,数学\n");
  // "if not exists" lets the test start even if an earlier run broke off before it dropped the
  // database.
  db_.exec("create database if not exists cmdsql_other");
  start();
  EXPECT_NE(terminal_->output().find("connected to "), std::string::npos) << terminal_->output();
  EXPECT_NE(terminal_->output().find("database " + server_.database), std::string::npos);
  EXPECT_TRUE(line("source " + (dir_ / "sourced").string(), "2\r\n")) << terminal_->output();
  // Left without an insert, so that the status below has a filled buffer to show. The record line
  // after it does the same for the current row.
  EXPECT_TRUE(line("write {&I&成绩.学号&\"2004\"}", "true\r\n"));
  EXPECT_TRUE(line("record select 学号, 姓名 from 学生 where 学号='2002'", "李四"));
  const std::size_t status = terminal_->mark();
  // line() returns at the prompt after the status, so all of the status has arrived when the other
  // parts are looked for.
  EXPECT_TRUE(line("\\s", "insert buffer    成绩.学号")) << terminal_->output();
  for (const std::string& shown :
       {"database         " + server_.database, std::string("variables        2001,数学 (2)"),
        std::string("current record   学号=2002  姓名=李四"),
        std::string("dictionary       ") + CMDSQL_SAMPLE_DICTIONARY}) {
    EXPECT_NE(terminal_->output().find(shown, status), std::string::npos) << shown;
  }
  EXPECT_TRUE(line("use cmdsql_other", "Database changed")) << terminal_->output();
  // Asks the server, which shows that the session changed its database and not only the text on
  // the screen.
  EXPECT_TRUE(line("read {&R&select database()}", "cmdsql_other\r\n")) << terminal_->output();
  // \c drops the command being typed, however many lines it has.
  std::size_t from = terminal_->mark();
  // The open brace keeps the command unfinished, which brings the continuation prompt.
  terminal_->type("read {&R&select 'dropped'\r");
  EXPECT_TRUE(terminal_->readUntil("    -> ", from)) << terminal_->output();
  from = terminal_->mark();
  terminal_->type("\\c\r");
  EXPECT_TRUE(terminal_->readUntil("cmdsql> ", from)) << terminal_->output();
  EXPECT_TRUE(line("? trace", "trace on|off")) << terminal_->output();
  // The echo has a quote and a brace or line end after the word, so this exact text would mean
  // that the command had run.
  EXPECT_EQ(terminal_->output().find("dropped\r\n"), std::string::npos) << terminal_->output();
  terminal_->type("exit\r");
  EXPECT_EQ(terminal_->wait(), 0) << terminal_->output();
  db_.exec("drop database cmdsql_other");
}

TEST_F(ReplTest, AConnectionKilledByTheServerIsReportedAndTheNextLineWorks) {
  start();
  ASSERT_TRUE(line("vars 2004", "\r\n1\r\n"));
  const std::size_t from = terminal_->mark();
  terminal_->type("read {&R&select connection_id()}\r");
  // The answer is the first line of digits: the typed line may be echoed twice, by the terminal
  // before libedit takes it over and by libedit.
  std::string id;
  // Goes through the output line by line: `at` moves past each line end, and the first line made
  // of digits alone is the connection number. Echoes such as "read {&R&select connection_id()}"
  // contain letters and are passed over.
  for (std::size_t at = from; id.empty();) {
    ASSERT_TRUE(terminal_->readUntil("\r\n", at)) << terminal_->output();
    const std::size_t end = terminal_->output().find("\r\n", at);
    const std::string row = terminal_->output().substr(at, end - at);
    if (!row.empty() && row.find_first_not_of("0123456789") == std::string::npos) id = row;
    at = end + 2;
  }
  // Ends the program's session from the other connection; the REPL learns of it with its next
  // statement.
  db_.exec("KILL " + id);
  EXPECT_TRUE(line("read {&R&select 1}", "lost the connection to the server: "))
      << terminal_->output();
  // The failing command is the third line typed in this session, and the message counts it so.
  EXPECT_NE(terminal_->output().find("cmdsql: stdin:3: error "), std::string::npos)
      << terminal_->output();
  EXPECT_TRUE(terminal_->readUntil("; reconnected")) << terminal_->output();
  // The variable set before the break still has its value, so it is kept in the program and not in
  // the server session.
  EXPECT_TRUE(line("read {&R&select 姓名 from 学生 where 学号='取变量值(1)'}", "赵六\r\n"))
      << terminal_->output();
  terminal_->type("quit;\r");
  EXPECT_EQ(terminal_->wait(), 0) << terminal_->output();
}

TEST_F(ReplTest, CompletesVerbsRunsScriptsSwitchesTheTraceAndKeepsNoSecrets) {
  // The read command spans two lines, so the sourced file also exercises the joining of lines.
  writeFile(dir_ / "sourced",
            "vars 2002\nread {&R&select 姓名 from 学生\n where 学号='取变量值(1)'}\n");
  start();
  // Tab completes the verb.
  terminal_->type("rea\t");
  // Completion adds the space after the verb; the next call types the rest onto the same line.
  ASSERT_TRUE(terminal_->readUntil("read ")) << terminal_->output();
  ASSERT_TRUE(line("{&R&select 'tab'}", "tab\r\n")) << terminal_->output();
  // Inside a command, Tab completes the dictionary's function names.
  terminal_->type("read {&R&select 数学_绝\t");
  ASSERT_TRUE(terminal_->readUntil("数学_绝对值(")) << terminal_->output();
  // Completion has typed the opening bracket as well, so only the argument and the closing
  // brackets are left to give.
  EXPECT_TRUE(line("-5)}", "\r\n5\r\n")) << terminal_->output();
  // run sources a file; help for one verb.
  EXPECT_TRUE(line("run " + (dir_ / "sourced").string(), "李四\r\n")) << terminal_->output();
  EXPECT_TRUE(line("help photo", "photo CMD -o FILE")) << terminal_->output();
  EXPECT_TRUE(line("call --help", "call CMD ")) << terminal_->output();
  // A command over two lines, with the continuation prompt.
  EXPECT_TRUE(line("read {&R&select", "select\r\n")) << terminal_->output();
  // The first line produced nothing but its echo and the continuation prompt; now the joined
  // command runs as one.
  EXPECT_TRUE(line("'two lines'}", "two lines\r\n")) << terminal_->output();
  // The trace, switched on and off.
  EXPECT_TRUE(line("trace on", "trace on\r\n"));
  EXPECT_TRUE(line("read traced", "[cmdsql] result")) << terminal_->output();
  EXPECT_TRUE(line("trace off", "trace off\r\n"));
  // Everything after this point must be free of trace lines, which is checked once the session has
  // ended.
  const std::size_t quiet = terminal_->mark();
  EXPECT_TRUE(line("read {&R&select concat('un', 'traced')}", "untraced\r\n"));
  // A harmless read, but the word belongs to the SQL that sets passwords, and that is enough to
  // keep the line out of the history.
  EXPECT_TRUE(line("read {&R&select 'IDENTIFIED'}", "IDENTIFIED\r\n"));
  // The Chinese words for a password, and pwd, keep a line out of the history too.
  for (const std::string word : {"密码", "口令", "pwd"}) {
    // The answer's line, not the echo of the typed one (which ends in "'}"): Ctrl-D typed before
    // the answer is back would meet a terminal that is not reading the line editor's keys.
    EXPECT_TRUE(
        line("read {&R&select '" + word + " secret-" + word + "'}", "secret-" + word + "\r\n"));
  }
  // Ctrl-D works as a key only while the line editor is reading, so the test waits for that state
  // first.
  ASSERT_TRUE(terminal_->waitForKeys()) << terminal_->output();
  terminal_->type("\x04");  // Ctrl-D
  EXPECT_EQ(terminal_->wait(), 0) << terminal_->output();
  EXPECT_EQ(terminal_->output().find("[cmdsql]", quiet), std::string::npos) << terminal_->output();
  const std::string history = readFile(dir_ / "history");
  // Proves that the history was written at all; otherwise the two checks after it would pass on an
  // empty file.
  EXPECT_NE(history.find("tab"), std::string::npos) << history;
  EXPECT_EQ(history.find("IDENTIFIED"), std::string::npos) << history;
  EXPECT_EQ(history.find("secret-"), std::string::npos) << history;
}

TEST_F(CmdsqlTest, ReplWarnsWhenTheLocaleCannotReadTypedText) {
  std::vector<std::string> arguments = login();
  arguments.push_back("repl");
  Environment env = environment();
  // In the plain C locale the line editor cannot take in Chinese characters, and the user should
  // learn that before typing any.
  env["LC_ALL"] = "C";
  env["TERM"] = "dumb";
  Terminal terminal(CMDSQL_TOOL_PATH, arguments, env);
  EXPECT_TRUE(terminal.readUntil("locale is not UTF-8")) << terminal.output();
  terminal.type("exit\r");
  EXPECT_EQ(terminal.wait(), 0);
}

TEST_F(CmdsqlTest, TraceWritesTheCommandEachStageEachStatementAndTheResult) {
  struct Case {
    std::string script;
    std::vector<std::string> lines;  // fragments of trace lines, in this order
  };
  const std::string read = "{&R&select 姓名 from 学生 where 学号='2001'}";
  // Values that differ from run to run, the connection and the milliseconds, are cut out by ending
  // one fragment before them and starting the next behind them. The read case shows the order of
  // the stages: substitution, translation, the statement, the lookup of the column type, then the
  // final expression. A picture is traced by its size only.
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
    // Removed first, so that lines of an earlier case cannot satisfy this one.
    fs::remove(trace);
    writeFile(dir_ / "script", c.script + "\n");
    const Finished run = cmdsql({"--trace=" + trace.string(), "run", (dir_ / "script").string()});
    const std::string lines = readFile(trace);
    // Each search begins behind the previous find. The fragments must therefore come in the listed
    // order, and one listed twice would have to occur twice.
    std::size_t at = 0;
    for (const std::string& fragment : c.lines) {
      const std::size_t found = lines.find(fragment, at);
      // Stops at the first fragment not found, since the position for the next search would be
      // meaningless, and shows the whole trace.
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
  // Collects all that the runs print, trace or expose; a single search at the end covers the lot.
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
  // The option -p without a value makes the program ask. The answer is typed only after the
  // question, when the echo is off.
  ASSERT_TRUE(terminal.readUntil("Enter password: "));
  terminal.type(server_.password + "\r");
  EXPECT_EQ(terminal.wait(), 0) << terminal.output();
  // The result of 2+2 shows that the typed password was accepted and that the run was a real one.
  EXPECT_NE(terminal.output().find("\n4\r\n"), std::string::npos) << terminal.output();
  everything += terminal.output();

  // Given on the command line, it is blanked in the argument list that ps shows.
  std::vector<std::string> replArguments = login();
  replArguments.push_back("repl");
  Terminal repl(CMDSQL_TOOL_PATH, replArguments, environment());
  // The argument list is read after the prompt, when the program has had time to blank the
  // password.
  ASSERT_TRUE(repl.readUntil("cmdsql> ")) << repl.output();
  const std::string commandLine =
      readFile(fs::path("/proc") / std::to_string(repl.pid()) / "cmdline");
  // Makes sure that the list was really read: an empty text would pass the final search without
  // proving anything.
  EXPECT_NE(commandLine.find("repl"), std::string::npos);
  everything += commandLine;
  repl.type("quit\r");
  repl.wait();

  const std::string traced_lines = readFile(trace);
  // For the same reason the trace must hold a command before its silence about the password
  // counts.
  EXPECT_NE(traced_lines.find("[cmdsql] command"), std::string::npos);
  everything += traced_lines;
  // Needs a server with a password that is not empty, since an empty string is found in any text.
  EXPECT_EQ(everything.find(server_.password), std::string::npos);
}

}  // namespace
}  // namespace cmdsql::test
