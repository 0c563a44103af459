// The cmdsql-dict program, run as users run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "cmdsql/cmdsql.h"
#include "dictionary/command_table.h"
#include "dictionary/dictionary_fixture.h"

namespace cmdsql::test {
namespace {

// Runs the built cmdsql-dict program through the shell and compares its exit status, stdout and
// stderr with expected texts. The helper dict() composes the command line, sends stderr to a
// scratch file, reads stdout through a pipe and hands back all three as one Result. A test writes
// its TSV or database files into its fixture's directory, mostly lets build turn a TSV into a
// database, and then runs other commands on that same file, so the runs within a test depend on
// their order. Status 0 means done, 1 a refused input or findings, 2 a wrong command line. One
// test takes the programs of mdbtools as its oracle, over a folder of sample databases named by
// the environment.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Reads the file byte for byte. A file that cannot be opened gives an empty string, just like an
// empty file, so a caller that must tell the two apart has to check for existence itself.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Single quotes keep the shell from touching spaces, backslashes and dollar signs. The text must
// hold no single quote of its own, since that would end the quoting early.
std::string shellQuoted(const std::string& text) {
  return "'" + text + "'";
}

// Runs cmdsql-dict with the arguments (already quoted for the shell) and no password setting.
Result dict(const std::string& arguments, const std::string& environment = "") {
  // A directory of its own for stderr, apart from the fixture's, so that dict() works without a
  // fixture. It has to live until the file is read back at the end of the function.
  TemporaryDirectory scratch;
  const std::string errors = scratch.file("stderr");
  // env first drops a password setting inherited from the caller's shell and then applies the
  // assignment given in `environment`, so a test that passes the setting still gets it. Both
  // `arguments` and `environment` go in unquoted, and the shell splits them at spaces.
  const std::string command = "env -u CMDSQL_DICTIONARY_PASSWORD " + environment + " '" +
                              CMDSQL_DICT_PROGRAM + "' " + arguments + " 2>" + shellQuoted(errors);
  // The status -1 is what a caller sees when the pipe cannot be opened. It lies outside the exit
  // codes 0 to 255, so no expectation can match it by chance.
  Result result{-1, "", ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  std::size_t got;
  // The pipe is read to its end before pclose, because closing it early could kill a program still
  // writing and cut its output. Appending by the count read keeps NUL bytes and handles a short
  // last block.
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.out.append(buffer.data(), got);
  }
  const int status = pclose(pipe);
  // An exit code exists only after a normal exit. An end by a signal is reported as -1 and so
  // fails every comparison in these tests.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read after pclose has waited for the command, when the stderr file is complete.
  result.err = contents(errors);
  return result;
}

// Compares whole lines, not fragments: "ab" is not found in the line "abc". A last line without a
// newline still counts, while an empty text has no lines at all, so even an empty `line` is not
// found in it.
bool hasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string got; std::getline(in, got);) {
    if (got == line) return true;
  }
  return false;
}

// googletest makes a new fixture object for each test, so each test starts with a directory of its
// own and file names such as "in.tsv" cannot clash between tests.
class CmdsqlDictTest : public ::testing::Test {
 protected:
  // Writes in binary mode, so a byte-order mark, CRLF or GBK bytes reach the disk as given. The
  // stream is a temporary that closes at the end of its statement; the file is therefore complete
  // before its path goes to a child process. Writing a name again replaces the file.
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = directory_.file(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  TemporaryDirectory directory_;
};

// The round trip: what build stores, dump must print back in the same order, whichever Jet
// version, password or column type was used.
TEST_F(CmdsqlDictTest, BuildThenDump) {
  // Four peculiarities in one input: a UTF-8 byte-order mark, a CRLF line end, an empty line and a
  // last line without a newline. None of them may show later: the result is 3 entries, and the
  // dump has plain LF line ends and no mark in the first key.
  const std::string tsv =
      write("in.tsv",
            "\xef\xbb\xbf数学_绝对值()\tABS(X)\r\n\n"
            "字符串_长度()\tLENGTH(str)\n日期_加日期()\tDATE_ADD(date,INTERVAL expr unit)");
  // A Chinese file name also checks that paths pass through the command line and into the messages
  // unchanged.
  const std::string mdb = directory_.file("命令库.mdb");
  const Result built = dict("build " + shellQuoted(tsv) + " " + shellQuoted(mdb));
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, mdb + ": 3 entries, Jet 4, password-protected\n");
  const Result dump = dict("dump " + shellQuoted(mdb));
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.out,
            "数学_绝对值()\tABS(X)\n字符串_长度()\tLENGTH(str)\n"
            "日期_加日期()\tDATE_ADD(date,INTERVAL expr unit)\n");
  // Builds over the file just written, now as Jet 3 and without a password. The dump after it must
  // equal the first one, so neither the format nor the protection changes the texts.
  EXPECT_EQ(
      dict("build " + shellQuoted(tsv) + " " + shellQuoted(mdb) + " --jet3 --no-password").out,
      mdb + ": 3 entries, Jet 3, no password\n");
  EXPECT_EQ(dict("dump " + shellQuoted(mdb)).out, dump.out);
  // No file of the name with ".part" added may remain beside the database once a build has
  // succeeded.
  EXPECT_FALSE(std::filesystem::exists(mdb + ".part"));

  // Values of more than 255 characters need a Memo column.
  const std::string longValue = "CONCAT(X," + std::string(5000, 'x') + ")";
  // The long value has 9 + 5000 + 1 = 5010 characters, far above the 255 of a Text column. A short
  // entry stands before it, so that both lengths are read from the same column.
  const std::string longTsv =
      write("long.tsv", "数学_绝对值()\tABS(X)\n字符串_长()\t" + longValue + "\n");
  // The empty string adds no option and so gives Jet 4, the default; both formats have to store
  // and read long values.
  for (const char* version : {"", "--jet3"}) {
    SCOPED_TRACE(version);
    // Without --memo the build is refused with status 1 rather than cutting the value short.
    EXPECT_EQ(dict("build " + shellQuoted(longTsv) + " " + shellQuoted(mdb) + " " + version).status,
              1);
    // An ASSERT, because the dump that follows means nothing unless this build replaced the file.
    ASSERT_EQ(dict("build " + shellQuoted(longTsv) + " " + shellQuoted(mdb) + " --memo " + version)
                  .status,
              0);
    EXPECT_EQ(dict("dump " + shellQuoted(mdb)).out,
              "数学_绝对值()\tABS(X)\n字符串_长()\t" + longValue + "\n");
  }
}

// Checks how the three sources of a password for dump (option, setting, built-in default) work
// against the choices build offers, and that no message gives a password away.
TEST_F(CmdsqlDictTest, PasswordsAndTheirSetting) {
  const std::string tsv = write("in.tsv", "数学_绝对值()\tABS(X)\n");
  const std::string mdb = directory_.file("d.mdb");
  // Mixes ASCII and Chinese characters so that the conversion of the password is tested too. It
  // must stay free of spaces and shell characters, since the table below puts it into the command
  // unquoted.
  const std::string secret = "s3cret密码";
  // The options are shell text added after the file names, and `environment` is an assignment for
  // env. `opens` decides the expected status, output and message of the dump.
  struct Case {
    std::string buildOptions;
    std::string dumpOptions;
    std::string environment;
    bool opens;
  };
  // The rows cover both spellings of the option, with a space and with "=", then a wrong password
  // from the option and from the setting, a matching one from each, and a protected file opened
  // with none given. The last row shows that a file without a password opens even when one is
  // supplied.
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
  // Each round rebuilds the same file before reading it, so no row depends on the one before.
  for (const Case& c : cases) {
    // Build runs without the setting, so `environment` can influence only the dump.
    const Result build =
        dict("build " + shellQuoted(tsv) + " " + shellQuoted(mdb) + " " + c.buildOptions);
    ASSERT_EQ(build.status, 0) << build.err;
    const Result dump = dict("dump " + shellQuoted(mdb) + " " + c.dumpOptions, c.environment);
    EXPECT_EQ(dump.status, c.opens ? 0 : 1) << c.buildOptions << " | " << c.dumpOptions;
    // Tested in both directions: the entry appears when the file opens, and nothing of it leaks
    // when it does not.
    EXPECT_EQ(dump.out.find("ABS(X)") != std::string::npos, c.opens);
    if (!c.opens) {
      // A password that was given is wrong; without one, the tool says to give one.
      EXPECT_EQ(dump.err, "cmdsql-dict: " + mdb +
                              (c.dumpOptions.empty()
                                   ? ": the file is protected with a password: give it with "
                                     "--password P or the setting CMDSQL_DICTIONARY_PASSWORD\n"
                                   : ": the password does not open this file\n"));
    }
    // All four texts of the round are searched, successful runs included. The second search uses
    // the digits that the two numeric passwords of the table have in common, so it covers both at
    // once.
    for (const Result& result : {build, dump}) {
      for (const std::string& output : {result.out, result.err}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << "the password is never shown";
        EXPECT_EQ(output.find("58091"), std::string::npos) << "the password is never shown";
      }
    }
  }
}

// The same faults must be reported for a TSV and for the database built from it.
TEST_F(CmdsqlDictTest, CheckReportsWhatTranslationCannotUse) {
  const std::string tsv = write("bad.tsv",
                                "数学_绝对值()\tABS(X)\n"
                                "数学_平方根\tSQRT(X)\n"
                                "字符串_长度()\tLENGTH\n"
                                "数学_绝对值()\tABS2(X)\n"
                                "文本_长度()\tLENGTH(s)\n");
  const std::string mdb = directory_.file("bad.mdb");
  // Build accepts these entries with status 0; only check turns them into a failing status.
  ASSERT_EQ(dict("build " + shellQuoted(tsv) + " " + shellQuoted(mdb)).status, 0);
  // Since the TSV has no blank lines, line N of it is row N of the table. The expected texts then
  // differ only in the file name and in the word "line" or "row".
  for (const auto& [file, line] : {std::pair{tsv, "line "}, {mdb, "row "}}) {
    const Result check = dict("check " + shellQuoted(file));
    EXPECT_EQ(check.status, 1);
    // A duplicate is reported at its second place and names both values, with the first marked as
    // the one in use.
    EXPECT_EQ(check.out, file + ":2: 数学_平方根: key does not end in \"()\"\n" + file +
                             ":3: 字符串_长度(): value has no \"(\"\n" + file +
                             ":4: 数学_绝对值(): duplicate key: " + line +
                             "1 has \"ABS(X)\" (used), " + line + "4 has \"ABS2(X)\"\n" + file +
                             ":5: 文本_长度(): unknown category prefix\n"
                             "5 entries, 4 findings\n");
  }
}

// Access stores Jet 4 text as UTF-16, which can hold what GBK cannot; the library does not open
// a dictionary holding such a text, and check says which.  GBK here is code page 936, as the
// library converts, which has the euro sign.
TEST_F(CmdsqlDictTest, CheckFindsTextsThatGbkCannotHold) {
  const std::string mdb = directory_.file("emoji.mdb");
  // Written by the test helper instead of the build command, because build refuses a text that GBK
  // cannot hold, as the emoji case of the input-error test shows.
  writeDictionary(
      mdb, {{"数学_欧元€()", "EURO(X)"}, {"数学_笑()", "SMILE(😀)"}, {"数学_麻将🀄()", "MAHJONG(X)"}},
      "", dictionary::kJet4);
  const Result check = dict("check " + shellQuoted(mdb) + " --password=x");
  EXPECT_EQ(check.status, 1);
  // Row 1 with the euro sign must stay out of the report. Row 2 has the bad character in its value
  // and row 3 in its key, so each finding has to name the right column: 3 entries, 2 findings.
  EXPECT_EQ(check.out,
            mdb +
                ":2: 数学_笑(): 英文名称 holds a character GBK cannot hold: 😀 (U+1F600); "
                "the library does not open a dictionary that holds it\n" +
                mdb +
                ":3: 数学_麻将🀄(): 中文名称 holds a character GBK cannot hold: 🀄 (U+1F004); "
                "the library does not open a dictionary that holds it\n"
                "3 entries, 2 findings\n");
}

// Guards the sample files themselves: the TSV and the database must both pass, with the same
// count. Adding or removing a sample entry means changing the number 105 here and keeping the two
// files in step.
TEST_F(CmdsqlDictTest, TheSampleDictionaryIsClean) {
  for (const std::string& file :
       {std::string(CMDSQL_SAMPLE_TSV), std::string(CMDSQL_SAMPLE_DICTIONARY)}) {
    const Result check = dict("check " + shellQuoted(file));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "105 entries, 0 findings\n");
  }
  // Every one of the seven categories is there.
  const Result dump = dict("dump " + shellQuoted(CMDSQL_SAMPLE_DICTIONARY));
  for (const char* prefix :
       {"数学_", "聚合_", "系统信息_", "字符串_", "格式化_", "日期_", "转换函数_"}) {
    // The newline before the prefix makes it match at the start of a line only. The first line of
    // the dump has none before it, so each category needs an entry further down.
    EXPECT_NE(dump.out.find(std::string("\n") + prefix), std::string::npos) << prefix;
  }
}

namespace fs = std::filesystem;

// The file is made by the builder the tests share, because it can place a moved record and extra
// columns; tables and export then have to cope with that layout.
TEST_F(CmdsqlDictTest, TablesAndExportOfAFile) {
  const std::string mdb = directory_.file("d.mdb");
  dictionary::WriteOptions options;
  options.password = "密码";
  options.valueKind = dictionary::ColumnKind::Memo;
  // One record is stored as moved. The export below must still print it in its place and in full.
  options.movedRecords = {1};
  // The two additional columns hold nothing, which is why each exported line below ends in two
  // tabs.
  options.extraColumns = 2;
  std::string bytes, error;
  // 7 + 6000 + 1 = 6008 characters, long enough to need the Memo column chosen above.
  const std::string longValue = "LEFT(X," + std::string(6000, '9') + ")";
  // The second value contains a backslash, a tab, a carriage return and a line feed as real
  // characters.
  ASSERT_TRUE(dictionary::buildDictionaryFile({{"数学_绝对值()", "ABS(X)"},
                                               {"字符串_替换()", "REPLACE(s,'\\','\t\r\n')"},
                                               {"字符串_长()", longValue}},
                                              options, bytes, error))
      << error;
  std::ofstream(mdb, std::ios::binary) << bytes;
  const Result tables = dict("tables " + shellQuoted(mdb) + " --password 密码");
  EXPECT_EQ(tables.status, 0) << tables.err;
  EXPECT_EQ(tables.out, "命令表\n");
  const Result exported = dict("export " + shellQuoted(mdb) + " 命令表 --password=密码");
  EXPECT_EQ(exported.status, 0) << exported.err;
  // Export writes those four characters as \\, \t, \r and \n. Unescaped, the tab would look like a
  // column boundary and the line feed would split the row in two.
  EXPECT_EQ(exported.out,
            "数学_绝对值()\tABS(X)\t\t\n"
            "字符串_替换()\tREPLACE(s,'\\\\','\\t\\r\\n')\t\t\n"
            "字符串_长()\t" +
                longValue + "\t\t\n");

  // Failures that must print nothing to stdout and end with status 1.
  struct Case {
    std::string arguments;
    std::string errorLine;
  };
  for (const Case& c : {Case{"tables " + shellQuoted(mdb),
                             "cmdsql-dict: " + mdb +
                                 ": the file is protected with a password: give it with "
                                 "--password P or the setting CMDSQL_DICTIONARY_PASSWORD"},
                        Case{"export " + shellQuoted(mdb) + " 命令表 --password=x",
                             "cmdsql-dict: " + mdb + ": the password does not open this file"},
                        Case{"tables " + shellQuoted(directory_.file("none.mdb")),
                             "cmdsql-dict: " + directory_.file("none.mdb") + ": no such file"}}) {
    SCOPED_TRACE(c.arguments);
    const Result result = dict(c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(hasLine(result.err, c.errorLine)) << result.err;
  }
  // Here only the start of the message and the name of the table asked for are fixed; the wording
  // between them may change without breaking the test.
  const Result missing = dict("export " + shellQuoted(mdb) + " 无此表 --password=密码");
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with("cmdsql-dict: " + mdb + ": ")) << missing.err;
  EXPECT_NE(missing.err.find("无此表"), std::string::npos) << missing.err;
}

// Real Access files (the folder CMDSQL_ACCESS_SAMPLES names: files/*.mdb and, for each table
// with Text or Memo columns, expected/FILE/TABLE.tsv with the lines mdb-export prints): tables
// lists every such table, and export prints the same lines (in the order of the table's slots,
// so compared as sets of lines).  The two Jet 3 files whose header says 1252 but whose text is
// GBK are read both ways: as their header says with the code page setting 1252
// (expected/FILE/TABLE.tsv), and as GBK by default (TABLE.gbk.tsv, under the GBK names of
// expected/gbk-names.tsv).
TEST_F(CmdsqlDictTest, ExportPrintsRealFilesAsMdbExportDoes) {
  // An unset and an empty variable both skip the test, since the sample databases are not needed
  // for the rest of the suite.
  const char* folder = std::getenv("CMDSQL_ACCESS_SAMPLES");
  if (folder == nullptr || *folder == '\0') {
    GTEST_SKIP() << "CMDSQL_ACCESS_SAMPLES is not set: no real Access files were exported";
  }
  const fs::path root = folder;
  // "| `FILE.mdb` | `PASSWORD` |" in the README.
  std::map<std::string, std::string> passwords;
  // The passwords are taken from table rows of the README. An unreadable README leaves the map
  // empty, and the files are then opened without an option.
  std::istringstream readme(contents((root / "README.md").string()));
  for (std::string line; std::getline(readme, line);) {
    const std::string head = "| `", middle = ".mdb` | `", tail = "` |";
    const size_t split = line.find(middle);
    // Accepts a row only if it begins, continues and ends as the table does. The length is checked
    // before the subtraction, which would otherwise wrap around for a line shorter than the tail.
    if (line.rfind(head, 0) != 0 || split == std::string::npos || line.size() < tail.size() ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
      continue;
    }
    // The added 4 keeps ".mdb" in the name. For the row "| `a.mdb` | `pw` |" the head has 3
    // characters and split is 4, so the name is substr(3, 5), "a.mdb"; the password starts at 4 +
    // 9 = 13 and has 18 - 3 - 13 = 2 characters.
    const std::string name = line.substr(head.size(), split + 4 - head.size());
    const size_t start = split + middle.size();
    const std::string password = line.substr(start, line.size() - tail.size() - start);
    // A backtick inside either part means that the row has more cells than expected; such rows,
    // and empty passwords, are left out.
    if (name.find('`') == std::string::npos && !password.empty() &&
        password.find('`') == std::string::npos) {
      passwords[name] = password;
    }
  }
  std::map<std::pair<std::string, std::string>, std::string> gbkNames;  // (file, 1252 name)
  std::istringstream names(contents((root / "expected" / "gbk-names.tsv").string()));
  for (std::string line; std::getline(names, line);) {
    std::istringstream fields(line);
    std::string file, table, tableAsGbk;
    std::getline(fields, file, '\t');
    std::getline(fields, table, '\t');
    std::getline(fields, tableAsGbk, '\t');
    // The key uses the file name without its extension, unlike the password map, whose names keep
    // ".mdb". The loop below looks up each map with its own form.
    gbkNames[{file, table}] = tableAsGbk;
  }
  // Every table mdb-tables lists, every column, against what mdb-export prints (sorted lines:
  // it prints a moved row where it lies).  The Jet 3 files whose header says 1252 and whose
  // text is GBK are read once more as GBK, against mdb-export told the same.
  int identical = 0, refused = 0, misread = 0;
  for (const auto& entry : fs::directory_iterator(root / "files")) {
    const std::string file = entry.path().string();
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const auto password = passwords.find(entry.path().filename().string());
    const std::string options =
        password == passwords.end() ? "" : " --password=" + shellQuoted(password->second);
    // Read with code page 1252, so that the table names come out as the file header declares them
    // and can be compared with those of mdb-tables.
    const Result tables =
        dict("tables " + shellQuoted(file) + options, "CMDSQL_DICTIONARY_CODEPAGE=1252");
    EXPECT_EQ(tables.status, 0) << tables.err;
    EXPECT_EQ(sortedLines(tables.out),
              sortedLines(run("'" MDB_TABLES_PROGRAM "' -1 " + shellQuoted(file))));
    // Each table is exported once as the header says. Tables listed in the GBK names file get a
    // second reading, under their GBK name and with the default code page.
    std::vector<std::pair<std::string, bool>> readings;  // table, as GBK
    for (const std::string& table : sortedLines(tables.out)) readings.push_back({table, false});
    for (const auto& [key, asGbk] : gbkNames) {
      if (key.first == name) readings.push_back({asGbk, true});
    }
    for (const auto& [table, asGbk] : readings) {
      SCOPED_TRACE(table + (asGbk ? " read as GBK" : ""));
      const Result exported =
          dict("export " + shellQuoted(file) + " " + shellQuoted(table) + options,
               asGbk ? "" : "CMDSQL_DICTIONARY_CODEPAGE=1252");
      // The options make mdb-export print what export prints: no header, tab-separated, unquoted,
      // with control characters escaped and binary columns left out. For a GBK reading it has to
      // be told the charset as well.
      const std::string expected = run(std::string(asGbk ? "MDB_JET3_CHARSET=GBK " : "") +
                                       "'" MDB_EXPORT_PROGRAM "' -H -d '\\t' -Q -e -b strip " +
                                       shellQuoted(file) + " " + shellQuoted(table));
      // Anything on stderr spoils the match even if the lines agree.
      const bool same = exported.status == 0 && exported.err.empty() &&
                        sortedLines(exported.out) == sortedLines(expected);
      // The count goes to one of three totals: a match, a nonzero status, or a zero status with
      // other output or with messages on stderr.
      EXPECT_TRUE(same) << exported.err;
      (same ? identical : exported.status != 0 ? refused : misread) += 1;
    }
  }
  std::cout << "[ samples  ] export: " << identical << " tables printed as mdb-export prints them, "
            << refused << " refused, " << misread << " printed differently\n";
  // Without this, a folder with no databases would pass, having compared nothing.
  EXPECT_GT(identical, 0);
}

// add, set and remove rewrite the file in place: mdb-export (the oracle) reads the new entries,
// the Jet version and the password stay, and a change that fails leaves the file as it was.
TEST_F(CmdsqlDictTest, AddSetAndRemoveRewriteTheFileInPlace) {
  const std::string tsv = write("in.tsv", "数学_绝对值()\tABS(X)\n字符串_长度()\tLENGTH(s)\n");
  for (const std::string& version : {std::string("--jet3"), std::string("")}) {
    SCOPED_TRACE(version.empty() ? "Jet 4" : "Jet 3");
    const std::string mdb = directory_.file("d.mdb");
    ASSERT_EQ(
        dict("build " + shellQuoted(tsv) + " " + shellQuoted(mdb) + " --password 密码 " + version)
            .status,
        0);
    const std::string password = " --password 密码";
    // The steps run in this order on one file. After the first three, entry 1 has a new value, the
    // length entry is gone and the year entry has moved up, which is why the repeated add names
    // row 2. The last four must fail.
    const struct {
      std::string arguments;
      int status;
      std::string err;  // a line of standard error; empty: none
    } steps[] = {
        {"add " + shellQuoted(mdb) + " '日期_年()' 'YEAR(d)'", 0, ""},
        {"set " + shellQuoted(mdb) + " '数学_绝对值()' 'ABS2(X)'", 0, ""},
        {"remove " + shellQuoted(mdb) + " '字符串_长度()'", 0, ""},
        {"add " + shellQuoted(mdb) + " '日期_年()' 'X(d)'", 1,
         "cmdsql-dict: " + mdb + ": 日期_年() is already an entry (row 2); set changes its value"},
        {"set " + shellQuoted(mdb) + " '无()' 'X()'", 1,
         "cmdsql-dict: " + mdb + ": no entry 无(); add adds one"},
        {"remove " + shellQuoted(mdb) + " '无()'", 1, "cmdsql-dict: " + mdb + ": no entry 无()"},
        {"set " + shellQuoted(mdb) + " '日期_年()' '😀(d)'", 1,
         "cmdsql-dict: " + mdb +
             ": 日期_年(): 英文名称 holds a character GBK cannot hold: 😀 "
             "(U+1F600)"},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.arguments);
      // Taken before each step, so that a refused change is compared with the state its
      // predecessors left and not with the first build.
      const std::string before = contents(mdb);
      const Result result = dict(step.arguments + password);
      EXPECT_EQ(result.status, step.status) << result.err;
      if (step.status != 0) {
        EXPECT_TRUE(hasLine(result.err, step.err)) << result.err;
        EXPECT_EQ(contents(mdb), before) << "the old file stays as it was";
      }
    }
    // Sorted before comparing, so the order of the rows is not fixed here; the expected lines have
    // to stand in byte order themselves.
    EXPECT_EQ(
        sortedLines(run("'" MDB_EXPORT_PROGRAM "' -H -d '\t' -Q " + shellQuoted(mdb) + " 命令表")),
        (std::vector<std::string>{"数学_绝对值()\tABS2(X)", "日期_年()\tYEAR(d)"}));
    EXPECT_EQ(run("'" MDB_VER_PROGRAM "' " + shellQuoted(mdb)),
              version.empty() ? "JET4\n" : "JET3\n");
    // Another password must still be refused, which shows that the rewritten file did not lose its
    // protection.
    EXPECT_EQ(dict("dump " + shellQuoted(mdb) + " --password 其他").status, 1) << "password kept";
    EXPECT_FALSE(std::filesystem::exists(mdb + ".part"));
  }
}

// check and build flag a table without entries; build warns about what check would report.
TEST_F(CmdsqlDictTest, BuildWarnsAboutWhatCheckFlags) {
  const std::string tsv = write("in.tsv", "数学_绝对值()\tABS\n数学_绝对值()\tABS(X)\n");
  const std::string mdb = directory_.file("d.mdb");
  const Result built = dict("build " + shellQuoted(tsv) + " " + shellQuoted(mdb));
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(
      hasLine(built.err, "cmdsql-dict: warning: " + tsv + ":1: 数学_绝对值(): value has no \"(\""))
      << built.err;
  EXPECT_NE(built.err.find(tsv + ":2: 数学_绝对值(): duplicate key"), std::string::npos);
  const Result checked = dict("check " + shellQuoted(mdb));
  EXPECT_EQ(checked.status, 1);
  // Two findings are required; for the count of entries either number is accepted.
  EXPECT_TRUE(hasLine(checked.out, "1 entries, 2 findings") ||
              hasLine(checked.out, "2 entries, 2 findings"))
      << checked.out;

  // An empty TSV replaces the earlier database with one that has no rows. Build only warns, while
  // check counts it as a finding and fails.
  const std::string none = write("none.tsv", "");
  const Result empty = dict("build " + shellQuoted(none) + " " + shellQuoted(mdb));
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_TRUE(hasLine(empty.err, "cmdsql-dict: warning: " + none +
                                     ": no entries; the library does not open a dictionary "
                                     "without any"))
      << empty.err;
  const Result emptyChecked = dict("check " + shellQuoted(mdb));
  EXPECT_EQ(emptyChecked.status, 1);
  EXPECT_EQ(emptyChecked.out, mdb +
                                  ": no entries; the library does not open a dictionary without "
                                  "any\n0 entries, 1 finding\n");
  const Result version = dict("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "cmdsql-dict " CMDSQL_VERSION "\n");
}

// Covers the messages of refused command lines and inputs, down to the exact line, and the rule
// that such a run prints nothing to stdout.
TEST_F(CmdsqlDictTest, HelpUsageAndInputErrors) {
  const Result help = dict("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* line :
       {"  build IN.tsv OUT.mdb", "  dump FILE", "  check FILE", "  CMDSQL_DICTIONARY_PASSWORD"}) {
    EXPECT_NE(help.out.find(std::string("\n") + line), std::string::npos) << line;
  }
  // The help option wins over the command before it, so x.mdb need not exist.
  EXPECT_EQ(dict("dump x.mdb -h").out, help.out);

  // The directory itself serves as an input and as an output that cannot be used as a file.
  const std::string dir = directory_.path().string();
  const std::string good = write("good.tsv", "数学_绝对值()\tABS(X)\n");
  const std::string out = directory_.file("o.mdb");
  const std::string missing = directory_.file("missing.tsv");
  const std::string gbk = write("gbk.tsv", "数学_绝对值()\tABS(X)\n\xca\xfd\xd1\xa7_x()\tX(Y)\n");
  const std::string emoji = write("emoji.tsv", "数学_笑()\tSMILE(X)\n\n数学_😀()\tX(Y)\n");
  const std::string noTab = write("notab.tsv", "数学_绝对值() ABS(X)\n");
  // 256 characters, one more than a Text column takes. The message quotes the first 40 and then
  // puts "...".
  const std::string tooLong =
      write("long.tsv", "数学_绝对值()\tABS(X)\n数学_长()\t" + std::string(256, 'x') + "\n");
  const std::string notMdb = write("x.mdb", "not a database");
  // The sample dictionary with its last page, the command table's data, zeroed.
  std::string zeroedBytes = contents(CMDSQL_SAMPLE_DICTIONARY);
  // 4096 bytes are one page of a Jet 4 file.
  std::fill(zeroedBytes.end() - 4096, zeroedBytes.end(), '\0');
  const std::string zeroed = write("zeroed.mdb", zeroedBytes);
  // Pages count from 0, so the last one is the number of pages less one: a file of 20 pages ends
  // with page 19.
  const std::string zeroedPage = std::to_string(zeroedBytes.size() / 4096 - 1);
  struct Case {
    std::string arguments;
    int status;
    std::string errorLine;  // a line of standard error ("" when it stays empty)
  };
  // Status 2 is for a command line that is wrong in itself, found without opening a file; status 1
  // is for files that cannot be read, written or accepted. Several of the build cases name the
  // same output path, which is checked after the loop.
  const Case cases[] = {
      {"", 2, "cmdsql-dict: no command given"},
      {"frobnicate x", 2, "cmdsql-dict: unknown command frobnicate"},
      {"build only-one.tsv", 2, "cmdsql-dict: usage: cmdsql-dict build IN.tsv OUT.mdb"},
      {"dump a b", 2, "cmdsql-dict: usage: cmdsql-dict dump FILE"},
      {"export a.mdb", 2, "cmdsql-dict: usage: cmdsql-dict export FILE TABLE"},
      {"tables", 2, "cmdsql-dict: usage: cmdsql-dict tables FILE"},
      {"dump x --jet3", 2, "cmdsql-dict: --jet3 is an option of build only"},
      {"check x --memo", 2, "cmdsql-dict: --memo is an option of build only"},
      {"dump x --verbose", 2, "cmdsql-dict: unknown option --verbose"},
      {"dump x --password", 2, "cmdsql-dict: --password needs a value"},
      {"build a b --password p --no-password", 2,
       "cmdsql-dict: --password and --no-password exclude each other"},
      {"build " + shellQuoted(missing) + " " + shellQuoted(out), 1,
       "cmdsql-dict: " + missing + ": cannot be read: No such file or directory"},
      {"build " + shellQuoted(dir) + " " + shellQuoted(out), 1,
       "cmdsql-dict: " + dir + ": cannot be read: Is a directory"},
      {"build " + shellQuoted(good) + " " + shellQuoted(dir + "/no/o.mdb"), 1,
       "cmdsql-dict: " + dir + "/no/o.mdb: cannot be written: No such file or directory"},
      {"build " + shellQuoted(good) + " " + shellQuoted(dir), 1,
       "cmdsql-dict: " + dir + ": cannot be written: Is a directory"},
      {"build " + shellQuoted(gbk) + " " + shellQuoted(out), 1,
       "cmdsql-dict: " + gbk + ":2: not UTF-8 text; convert it with iconv -f GBK -t UTF-8"},
      {"check " + shellQuoted(gbk), 1,
       "cmdsql-dict: " + gbk + ":2: not UTF-8 text; convert it with iconv -f GBK -t UTF-8"},
      {"build " + shellQuoted(emoji) + " " + shellQuoted(out), 1,
       "cmdsql-dict: " + emoji + ":3: 中文名称 holds a character GBK cannot hold: 😀 (U+1F600)"},
      {"build " + shellQuoted(noTab) + " " + shellQuoted(out), 1,
       "cmdsql-dict: " + noTab + ":1: expected 中文名称<TAB>英文名称"},
      {"build " + shellQuoted(tooLong) + " " + shellQuoted(out), 1,
       "cmdsql-dict: " + tooLong + ":2: text longer than 255 characters: " + std::string(40, 'x') +
           "..."},
      {"dump " + shellQuoted(notMdb), 1,
       "cmdsql-dict: " + notMdb + ": not an Access database file"},
      {"check " + shellQuoted(notMdb), 1,
       "cmdsql-dict: " + notMdb + ": not an Access database file"},
      {"check " + shellQuoted(zeroed) + " --password 580917", 1,
       "cmdsql-dict: " + zeroed + ": page " + zeroedPage +
           " of the usage map of the table on page 4 is not a data page of that table"},
      {"dump " + shellQuoted(missing), 1, "cmdsql-dict: " + missing + ": no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result result = dict(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(hasLine(result.err, c.errorLine)) << result.err;
    EXPECT_EQ(result.out, "");
    // Beyond the expected line, each line of stderr must carry the program's name or be the hint
    // to the help, so no raw system message slips through.
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with("cmdsql-dict: ") || line == "Try 'cmdsql-dict --help'.") << line;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is written from a refused file";
}

}  // namespace
}  // namespace cmdsql::test
