// One table of commands, two hosts: the same commands through libcmdsql.so and through
// cmdsql.dll under Wine.  Each run writes a transcript: the library's trace (CMDSQL_TRACE names
// its file) with, after every call, the host's own line of the answer and of the reason a failed
// call gives.  Times, handles and the path of the routine library are masked, since they differ
// between the hosts by nature.  The Windows run compares its transcript line by line with the
// Linux one (CMDSQL_LINUX_TRANSCRIPT names it): what the server was sent, what it answered, the
// stages, the results and the reasons must be the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/gbk.h"
#include "support/library.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

const std::string kRoutines = CMDSQL_TEST_ROUTINES_FILE;

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void putSetting(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

std::vector<std::string> linesOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// What differs between the hosts by nature, masked: statement times, handles (numbers on
// Linux, the host's pointers on Windows) and the routine library's file.
std::string masked(std::string line) {
  // "0.213 ms" -> "* ms"
  for (std::size_t at = line.find(" ms"); at != std::string::npos; at = line.find(" ms", at + 1)) {
    std::size_t start = at;
    while (start > 0 && (isDigit(line[start - 1]) || line[start - 1] == '.')) --start;
    if (start < at && line.find('.', start) < at) {
      line.replace(start, at - start, "*");
      at = start;
    }
  }
  // "connection=12" -> "connection=*"
  for (const std::string name : {"connection=", "record_set="}) {
    for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
      const std::size_t start = at + name.size();
      std::size_t end = start;
      if (end < line.size() && line[end] == '-') ++end;
      while (end < line.size() && isDigit(line[end])) ++end;
      if (end > start) line.replace(start, end - start, "*");
    }
  }
  for (std::size_t at = line.find(kRoutines); at != std::string::npos;
       at = line.find(kRoutines, at)) {
    line.replace(at, kRoutines.size(), "ROUTINES");
  }
  // The system's own words of a failure, which reasons give last.
  const std::size_t system = line.find("(system: ");
  if (system != std::string::npos) line.replace(system, std::string::npos, "(system: *)");
  return line;
}

class StatementTrace : public testing::Test {
 protected:
  static void SetUpTestSuite() { school = new School("statement_trace"); }
  static void TearDownTestSuite() { delete school; }

  // The host's line after a call, added to the trace file.
  void note(const std::string& what, bool failed) {
    std::FILE* file = std::fopen(traceFile.c_str(), "a");
    ASSERT_NE(file, nullptr);
    std::string line = "[host] " + what + "\n";
    if (failed) {
      const char* reason = lib->lastReason();
      ASSERT_NE(reason, nullptr);
      line += "[host] reason " + utf8(reason) + "\n";
    }
    std::fputs(line.c_str(), file);
    std::fclose(file);
  }
  void read(const std::string& command) {
    const std::string answer = lib->read(gbk(command).c_str(), school->connection());
    note("read \"" + utf8(answer) + "\"", answer.empty());
  }
  void write(const std::string& command, const std::string& value = "") {
    const int32_t done = lib->write(school->connection(), gbk(command).c_str(), gbk(value).c_str());
    note("write " + std::to_string(done), done == 0);
  }
  void update(const std::string& command, const std::string& value = "") {
    const int32_t done =
        lib->update(school->connection(), gbk(command).c_str(), gbk(value).c_str());
    note("update " + std::to_string(done), done == 0);
  }
  void insert() {
    const int32_t done = lib->executeInserts(school->connection());
    note("insert " + std::to_string(done), done == 0);
  }
  void call(const std::string& command) {
    const char* answer = lib->call(7, gbk(command).c_str());
    note(answer == nullptr ? "call (null)" : "call \"" + utf8(answer) + "\"",
         answer == nullptr || *answer == '\0');
  }
  void photo(const std::string& command) {
    int32_t length = 0;
    const char* bytes = lib->readPhoto(gbk(command).c_str(), school->connection(), &length);
    note(bytes == nullptr ? "photo (null)" : "photo " + std::to_string(length) + " bytes",
         bytes == nullptr);
  }

  static School* school;
  std::string traceFile = setting("CMDSQL_TRACE");
  Library* lib = nullptr;
};
School* StatementTrace::school = nullptr;

TEST_F(StatementTrace, IsTheSameOnEveryHost) {
  ASSERT_FALSE(traceFile.empty()) << "CMDSQL_TRACE must name the transcript's file";
  std::remove(traceFile.c_str());
  school->admin().exec(
      gbk("drop table if exists 人员; create table 人员 (编号 int primary key, 姓名 varchar(20))"));
  lib = new Library();
  lib->loadWindow();
  lib->setVariables("2001");
  read("{&R&select 姓名 from 学生 where 学号='取变量值(1)'}");
  read("{&R&select 数学_绝对值(-5)}");
  read("{&R&select 姓名 from 学生 where 学号={&R&select 学号 from 成绩 where 分数=100}}");
  read("{&R&select nosuch from 学生}");
  read("{&R&select 姓名 from 学生 where 学号='9999'}");
  read("\"共\"#count(*) from 学生#\"人\"");
  photo("{&R&select 照片 from 学生 where 学号='2001'}");
  photo("{&R&select 照片 from 学生 where 学号='9999'}");
  // The server's warnings of each statement, when asked for: the embedded query's, then the
  // outer one's, each read by a statement of its own.
  putSetting("CMDSQL_SERVER_WARNINGS", "1");
  read("{&R&select cast('3z' as signed) + {&R&select cast('2y' as signed)}}");
  putSetting("CMDSQL_SERVER_WARNINGS", "");
  write("{&I&人员.编号&1};{&I&人员.姓名&\"张\"#\"三\"}");
  insert();
  write("{&I&人员.编号&1}");
  insert();  // the key is taken
  update("{&U&人员.姓名&李&编号=1}");
  update("{&U&人员.姓名&李&无此列=1}");
  call("{&Z&call(" + kRoutines + ",GetName,a?b)}");
  call("{&Z&call(" + kRoutines + ",NoSuchEntry,a?b)}");
  call("{&Z&call(" + kRoutines + "-none,GetName,a?b)}");
  delete lib;
  lib = nullptr;

  std::vector<std::string> transcript = linesOf(traceFile);
  for (std::string& line : transcript) line = masked(line);
  ASSERT_GT(transcript.size(), 40u);
  std::ofstream(traceFile + ".masked", std::ios::binary) << [&] {
    std::ostringstream all;
    for (const std::string& line : transcript) all << line << '\n';
    return all.str();
  }();
  EXPECT_EQ(school->admin().value(gbk("select 姓名 from 人员 where 编号=1")), gbk("李"));

  const std::string linuxTranscript = setting("CMDSQL_LINUX_TRANSCRIPT");
  if (linuxTranscript.empty()) return;  // the Linux run: its transcript is the one compared with
  const std::vector<std::string> expected = linesOf(linuxTranscript);
  ASSERT_FALSE(expected.empty()) << linuxTranscript << " holds no transcript";
  for (std::size_t i = 0; i < std::max(expected.size(), transcript.size()); ++i) {
    const std::string want = i < expected.size() ? expected[i] : "(no line)";
    const std::string got = i < transcript.size() ? transcript[i] : "(no line)";
    EXPECT_EQ(got, want) << "line " << i + 1 << " of the transcripts";
  }
}

}  // namespace
}  // namespace cmdsql::test
