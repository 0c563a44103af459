// Hostile and broken input through the exports, as a host would pass it: every export gives its
// documented kind of result, nothing crashes or hangs, and the library still works afterwards.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmdsql/mysql_support.h"
#include "robustness/host.h"
#include "support/gbk.h"
#include "support/library.h"
#include "support/test_db.h"

namespace cmdsql::test {
namespace {

class BadInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    useOwnDatabase();
    TestDatabase db;
    db.exec(
        "drop table if exists bad_t;"
        "create table bad_t (id int auto_increment primary key, a int, b longtext);"
        "insert into bad_t (id, a, b) values (1, 1, 'one')");
  }

  void SetUp() override {
    // Fields and variables set, so that references in the inputs have something to resolve.
    lib.setVariables("1,x,3");
    record = cmdsql_mysql_query(conn.handle(), "select 1 as a, 'x' as b");
    ASSERT_NE(record, 0);
    lib.setRecord(record);
  }
  void TearDown() override { cmdsql_mysql_free(record); }

  // The library still answers a plain command correctly.
  void expectStillWorking() {
    EXPECT_STREQ(lib.read("{&R&select 1+1}", conn.handle()), "2");
    lib.setVariables("1,x,3");
    lib.setRecord(record);
  }

  // Every command export once with `command` (and `value`), each giving a result of its kind.
  void throughEveryExport(const std::string& command, const char* value = "") {
    SCOPED_TRACE(::testing::Message()
                 << "command of " << command.size() << " bytes: " << command.substr(0, 60));
    const int32_t h = conn.handle();
    const char* text = lib.read(command.c_str(), h);
    ASSERT_NE(text, nullptr);
    int32_t length = -7;
    const char* photo = lib.readPhoto(command.c_str(), h, &length);
    if (photo != nullptr) {
      int32_t head[2];
      std::memcpy(head, photo - 8, sizeof head);
      EXPECT_EQ(head[0], 1);
      EXPECT_GE(head[1], 0);
      EXPECT_TRUE(length == -7 || length == head[1]);
    }
    for (int32_t result : {lib.write(h, command.c_str(), value),
                           lib.update(h, command.c_str(), value), lib.executeInserts(h)}) {
      EXPECT_TRUE(result == 0 || result == 1) << result;
    }
    lib.call(h, command.c_str());  // null or a text, both documented
    EXPECT_GE(lib.setVariables(command.c_str()), 0);
  }

  HostConnection conn;
  Library lib;
  int32_t record = 0;
};

TEST_F(BadInput, NullPointersAreEmptyTexts) {
  const int32_t h = conn.handle();
  EXPECT_STREQ(lib.read(nullptr, h), "");
  int32_t length = 42;
  const char* photo = lib.readPhoto(nullptr, h, &length);
  ASSERT_NE(photo, nullptr);  // no Read statement: the empty block
  EXPECT_EQ(length, 42);
  EXPECT_EQ(lib.write(h, nullptr, nullptr), 0);
  EXPECT_EQ(lib.update(h, nullptr, nullptr), 0);
  EXPECT_STREQ(lib.call(h, nullptr), "");
  EXPECT_EQ(lib.setVariables(nullptr), 0);
  EXPECT_EQ(lib.executeInserts(h), 1);

  // A null value is the empty value: the statement's own expression decides.
  EXPECT_EQ(lib.update(h, "{&U&bad_t.a&7&id=1}", nullptr), 1);
  EXPECT_EQ(TestDatabase().value("select a from bad_t where id=1"), "7");
  EXPECT_EQ(lib.write(h, "{&I&bad_t.a&8}", nullptr), 1);
  EXPECT_EQ(lib.executeInserts(h), 1);
  EXPECT_EQ(TestDatabase().value("select count(*) from bad_t where a=8"), "1");
  expectStillWorking();
}

TEST_F(BadInput, NullLengthPointerIsNotWritten) {
  // The length is written only when the rewriting left nothing; a host that passes no pointer
  // must not bring the process down for it.
  for (const char* command : {"{&R&select no_such_column}", "{&R&select 1}", "", "{&U&x}"}) {
    SCOPED_TRACE(command);
    lib.readPhoto(command, conn.handle(), nullptr);
  }
  expectStillWorking();
}

TEST_F(BadInput, EmptyAndBlankTexts) {
  const int32_t h = conn.handle();
  for (const char* blank : {"", " ", "   ", "\t"}) {
    SCOPED_TRACE(::testing::Message() << "[" << blank << "]");
    EXPECT_STREQ(lib.read(blank, h), blank);  // a raw command without "#" comes back as it is
    EXPECT_EQ(lib.write(h, blank, blank), 0);
    EXPECT_EQ(lib.update(h, blank, blank), 0);
    EXPECT_STREQ(lib.call(h, blank), "");
    throughEveryExport(blank, blank);
  }
  expectStillWorking();
}

// Broken texts, each also wrapped as a statement of every kind and as a value expression.
std::vector<std::string> brokenTexts() {
  std::vector<std::string> texts = {
      // Invalid GBK: a lone lead byte at the end, 0x80, 0xFF, a lead byte before a quote.
      "abc\x81", "\x80", "\xff", "\xff\xff\xff", "select '\x81'", "select '\x80\xff'", "\x81'",
      "{&R&select '\x81}", "{&R&select 1}\x81", "{&U&bad_t.b&\x81&id=1}", "{&I&bad_t.b&\xff}",
      // Unbalanced braces and markers.
      "{&R&select 1", "&R&select 1}", "{&R&select {&R&select 1}", "{&R&select 1}}", "}}}}{{{{",
      "{&R&", "&R&", "&R&&R&&R&", "{&R&select}", "{{&R&select 1}}", "{&U&", "{&I&", "{&Z&", "&Z&}",
      "{&Z&call(}", "{&Z&call)(}", "{&Z&call(a,b,c?d}", "{&R&select 1};;;;", ";;;;", "&&&&", "{}",
      "{&R&SELECT 1 FROM}", "{&R&select 1 from where}", "{&U&.&&}", "{&I&.&}", "{&U&a.b&c&d&e}",
      "#", "##", "\"", "\"\"\"", "#\"", "\"#", "1#+#2", "+", "-", "*/", "#{&R&select 1}#",
      // References cut off at the end of the text.
      "取变量值", "取变量值(", "取变量值(1", "取变量值()", "取变量值(0)", "取变量值(x)",
      "取变量值(9)", "取字段值", "取字段值(", "取字段值(a", "取字段值()", "取字段值(a)取字段值(",
      "数学_", "数学_abs", "字符串_长度(", "{&R&select 取变量值(1", "{&R&select 取字段值(",
      "{&R&sel", "{&R&select", "{&U&bad_t.", "{&I&bad_t", "{&Z&call(", "{&Z&call(a,b",
      "{&Z&call(a,b,c?"};
  for (std::string& t : texts) {
    // The Chinese keywords are written in UTF-8 here; the library sees GBK.  Texts that are
    // already invalid GBK stay as bytes.
    try {
      t = gbk(t);
    } catch (...) {
    }
  }
  // The first byte of a two-byte keyword, cut off at the very end.
  texts.push_back(gbk("取变量值").substr(0, 1));
  texts.push_back(gbk("{&R&select 取").substr(0, 12));
  return texts;
}

TEST_F(BadInput, BrokenTextsThroughEveryExport) {
  for (const std::string& text : brokenTexts()) {
    for (const std::string& command :
         {text, "{&R&" + text + "}", "{&U&bad_t.b&" + text + "&id=1}", "{&I&bad_t.b&" + text + "}",
          "{&Z&" + text + "}", text + "#" + text, "{&R&select 1};" + text}) {
      throughEveryExport(command);
      throughEveryExport(command, text.c_str());
    }
  }
  expectStillWorking();
  EXPECT_EQ(TestDatabase().value("select count(*) from bad_t where id=1"), "1");
}

TEST_F(BadInput, BrokenCommandsGiveTheirDocumentedReadResult) {
  const int32_t h = conn.handle();
  struct Case {
    const char* command;
    const char* read;
  };
  const Case cases[] = {
      {"{&R&select 1", ""},                // no "}": the empty query, which the server refuses
      {"{&R&select {&R&select 1}", ""},    // the outer query has lost its "}"
      {"{&R&select 1}}", "1}"},            // a stray "}" stays
      {"&R&select 1}", "&R&select 1}"},    // a marker without "{" is not an embedded query
      {"}}}}{{{{", "}}}}{{{{"},            // no marker: a raw command, unchanged
      {"{&R&select 1};;;;", "1"},          // empty pieces are dropped
      {"{&U&bad_t.a&1&id=1}", ""},         // no Read statement
      {"abc\x81", "abc\x81"},              // a raw command keeps its bytes, broken ones too
      {"{&R&select no_such_column}", ""},  // a refused embedded query empties the result
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(lib.read(c.command, h), c.read) << c.command;
  }
  // Cut-off references are left as written; the ones beyond the values empty the statement.
  EXPECT_STREQ(lib.read(gbk("{&R&select '取变量值(1'}").c_str(), h), gbk("取变量值(1").c_str());
  EXPECT_STREQ(lib.read(gbk("{&R&select '取变量值(9)'}").c_str(), h), "");
  EXPECT_STREQ(lib.read(gbk("{&R&select '取字段值(a'}").c_str(), h), gbk("取字段值(a").c_str());
  expectStillWorking();
}

TEST_F(BadInput, SixteenMebibyteTexts) {
  const int32_t h = conn.handle();
  const std::string big(16 << 20, 'x');
  EXPECT_EQ(std::string(lib.read(big.c_str(), h)), big);  // raw, without "#"
  EXPECT_STREQ(lib.read(("{&R&select length('" + big + "')}").c_str(), h), "16777216");
  EXPECT_EQ(lib.update(h, "{&U&bad_t.b&x&id=1}", big.c_str()), 1);
  EXPECT_EQ(TestDatabase().value("select length(b) from bad_t where id=1"), "16777216");
  EXPECT_EQ(lib.write(h, ("{&I&bad_t.b&" + big + "}").c_str(), ""), 1);
  EXPECT_EQ(lib.executeInserts(h), 1);
  EXPECT_EQ(TestDatabase().value("select count(*) from bad_t where length(b)=16777216"), "2");
  EXPECT_EQ(lib.setVariables(big.c_str()), 1);
  expectStillWorking();
}

// 16 MiB commands made of what the stages search for: every search is one pass over the text,
// so none of them takes quadratic time (which, at this size, is a hang).
TEST_F(BadInput, SixteenMebibytesOfWhatTheStagesLookFor) {
  auto fill = [](const std::string& head, const std::string& unit) {
    std::string text = head;
    while (text.size() < (16u << 20)) text += unit;
    return text;
  };
  const std::string keyword = gbk("取变量值");
  // Distinct prefixed names of every category, each looked up on its own.
  std::string names = "#";
  const std::string prefixes[] = {gbk("数学_"),   gbk("聚合_"), gbk("系统信息_"), gbk("字符串_"),
                                  gbk("格式化_"), gbk("日期_"), gbk("转换函数_")};
  for (int i = 0; names.size() < (16u << 20); ++i) {
    names += prefixes[i % 7] + "x" + std::to_string(i) + "(1)";
  }
  throughEveryExport(names);
  for (const std::string& command :
       {fill("#", keyword), fill("#\x81", keyword), fill("#", gbk("取字段值(")),
        fill("#", gbk("取变量值(0)")), fill("#", "&R&select"), fill("#{", "&R&select"),
        fill("#", gbk("数学_")), fill("", "{&R&{{&U&}&I&;&Z&("), fill("", ";"),
        fill("#", gbk("取字段值x")) + ")", fill("", "\x81"), fill("", gbk("变"))}) {
    throughEveryExport(command);
  }
  expectStillWorking();
}

TEST_F(BadInput, TenThousandNestedEmbeddedQueries) {
  std::string nested;
  for (int i = 0; i < 10000; ++i) nested += "{&R&select ";
  nested += "1";
  nested.append(10000, '}');
  EXPECT_STREQ(lib.read(nested.c_str(), conn.handle()), "1");
  // Without the closing braces every level is refused; with one too many the rest stays.
  EXPECT_STREQ(lib.read(nested.substr(0, nested.size() - 1).c_str(), conn.handle()), "");
  EXPECT_STREQ(lib.read((nested + "}").c_str(), conn.handle()), "1}");
  expectStillWorking();
}

TEST_F(BadInput, HundredThousandStatements) {
  const int32_t h = conn.handle();
  auto repeated = [](const std::string& statement) {
    std::string command;
    for (int i = 0; i < 100000; ++i) command += statement + ";";
    return command;
  };
  EXPECT_STREQ(lib.read(repeated("{&R&select 1}").c_str(), h), "1");    // only the first runs
  EXPECT_EQ(lib.update(h, repeated("{&U&bad_t.a&1}").c_str(), ""), 1);  // wrong shape: skipped
  EXPECT_EQ(lib.write(h, repeated("{&I&bad_t.a&99}").c_str(), ""), 1);  // one field, kept once
  EXPECT_EQ(lib.executeInserts(h), 1);
  EXPECT_EQ(TestDatabase().value("select count(*) from bad_t where a=99"), "1");
  EXPECT_STREQ(lib.call(h, repeated("{&Z&call(a,b)}").c_str()), "");  // two pieces: nothing runs
  std::string values;
  for (int i = 0; i < 100000; ++i) values += "v,";
  EXPECT_EQ(lib.setVariables(values.c_str()), 100001);  // the empty piece after the last ","
  expectStillWorking();
}

// A folder of the test's own for broken files, removed with it.
class Scratch {
 public:
  Scratch() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "cmdsql-bad-input.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string file(const std::string& name, const std::string& bytes) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(BadInput, DamagedDictionaryFiles) {
  const char* setting = std::getenv("CMDSQL_DICTIONARY");
  ASSERT_NE(setting, nullptr) << "run through ctest, which names the sample dictionary";
  const std::string sample = setting;
  const std::string bytes = fileBytes(sample);
  ASSERT_GT(bytes.size(), 4096u);
  const std::string translated = gbk("{&R&select 数学_绝对值(-5)}");
  ASSERT_STREQ(lib.read(translated.c_str(), conn.handle()), "5");

  Scratch scratch;
  std::string corruptPages = bytes;
  for (std::size_t i = 2048; i < corruptPages.size(); i += 97) corruptPages[i] ^= '\xff';
  std::string corruptHeader = bytes;
  for (std::size_t i = 0; i < 128; ++i) corruptHeader[i] ^= '\x5a';
  struct Case {
    std::string path;
    bool mayOpen;  // damage that the reader may not even meet
  };
  const Case cases[] = {
      {scratch.file("empty.mdb", ""), false},
      {scratch.file("header.mdb", bytes.substr(0, 100)), false},
      {scratch.file("truncated.mdb", bytes.substr(0, 3000)), false},
      {scratch.file("half.mdb", bytes.substr(0, bytes.size() / 2)), true},
      {scratch.file("pages.mdb", corruptPages), true},
      {scratch.file("masked.mdb", corruptHeader), false},
      {scratch.file("text.mdb", "not an Access file\n"), false},
      {scratch.path(""), false},             // a directory
      {scratch.path("missing.mdb"), false},  // no file at all
      // Found by fuzzing: a creation date that no integer holds, and a page map that makes the
      // Access reader follow a null pointer.
      {CMDSQL_FUZZ_CORPUS_DIR "/dictionary/creation-date-out-of-range", false},
      {CMDSQL_FUZZ_CORPUS_DIR "/dictionary/null-usage-map", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    setenv("CMDSQL_DICTIONARY", c.path.c_str(), 1);
    const std::string result = lib.read(translated.c_str(), conn.handle());
    // Not opened: the stage drops the statement.  Opened: the name is translated.
    EXPECT_TRUE(result.empty() || (c.mayOpen && result == "5")) << result;
    throughEveryExport(translated);
  }
  setenv("CMDSQL_DICTIONARY", sample.c_str(), 1);
  EXPECT_STREQ(lib.read(translated.c_str(), conn.handle()), "5");
  expectStillWorking();
}

TEST_F(BadInput, RoutineFilesThatAreNoLibrary) {
  Scratch scratch;
  const std::string library = fileBytes(CMDSQL_MYSQL_SUPPORT_PATH);
  for (const std::string& file : {
           scratch.file("text.so", "not a library\n"), scratch.file("empty.so", ""),
           scratch.file("truncated.so", library.substr(0, 1000)),
           scratch.file("cut.so", library.substr(0, library.size() / 2)),
           scratch.path(""),  // a directory
           scratch.path("missing.so"),
           std::string(CMDSQL_MYSQL_SUPPORT_PATH),  // a library without the entry
           std::string("/proc/self/exe"),           // a program, not a library
       }) {
    SCOPED_TRACE(file);
    const std::string command = "{&Z&call(" + file + ",no_such_entry,a?b)}";
    const char* result = lib.call(conn.handle(), command.c_str());
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "");
  }
  expectStillWorking();
}

TEST_F(BadInput, DeadAndMadeUpHandles) {
  // 0 is refused before anything runs; the others reach the support component, which refuses
  // them (a record set is not a connection).  No statement runs, nothing changes.
  const std::string before = *TestDatabase().value("select a from bad_t where id=1");
  for (int32_t h : {0, -1, 1 << 30, record}) {
    SCOPED_TRACE(h);
    EXPECT_STREQ(lib.read("{&R&select 1}", h), "");
    EXPECT_EQ(lib.update(h, "{&U&bad_t.a&5&id=1}", ""), 0);  // 0 refused; else no type lookup
    EXPECT_EQ(lib.write(h, "{&I&bad_t.a&5}", ""), h == 0 ? 0 : 1);
    EXPECT_EQ(lib.executeInserts(h), h == 0 ? 1 : 0);  // nothing collected for 0
  }
  // A connection is not a record set either: the field read fails and the reference stays.
  EXPECT_EQ(lib.setRecord(conn.handle()), 1);
  EXPECT_STREQ(lib.read(gbk("{&R&select '取字段值(a)'}").c_str(), conn.handle()),
               gbk("取字段值(a)").c_str());
  EXPECT_EQ(lib.setRecord(-5), 1);
  EXPECT_STREQ(lib.read(gbk("{&R&select '取字段值(a)'}").c_str(), conn.handle()),
               gbk("取字段值(a)").c_str());
  expectStillWorking();
  EXPECT_EQ(TestDatabase().value("select a from bad_t where id=1"), before);
}

}  // namespace
}  // namespace cmdsql::test
