// The dictionary password: a wrong one never opens a protected dictionary, and the password
// never shows in a trace, an error or the output of a program, whether it was right or wrong.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dictionary/jet_writer.h"
#include "robustness/host.h"
#include "support/gbk.h"
#include "support/library.h"

namespace cmdsql::test {
namespace {

// Distinctive enough that no other text of a run contains it; short enough for Jet 3.
constexpr const char* kPassword = "Qx7-unseen-pw";
constexpr const char* kWrongPasswords[] = {
    "", "wrong", "Qx7-unseen-pW", "Qx7-unseen-p", "Qx7-unseen-pw ", " Qx7-unseen-pw", "580917"};

class DictionaryPassword : public ::testing::TestWithParam<uint8_t> {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "cmdsql-pw.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    dictionary = (dir / "protected.mdb").string();
    dictionary::WriteOptions options;
    options.version = GetParam();
    options.password = kPassword;
    std::string bytes, error;
    ASSERT_TRUE(
        dictionary::buildDictionaryFile({{"数学_绝对值()", "ABS(X)"}}, options, bytes, error))
        << error;
    std::ofstream(dictionary, std::ios::binary) << bytes;
    setenv("CMDSQL_DICTIONARY", dictionary.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CMDSQL_TRACE");
    unsetenv("CMDSQL_DICTIONARY_PASSWORD");
    std::filesystem::remove_all(dir);
  }

  // The read result of a command that needs the dictionary, with `password` as the setting.
  std::string readWith(Library& lib, const char* password) {
    setenv("CMDSQL_DICTIONARY_PASSWORD", password, 1);
    return lib.read(gbk("{&R&select 数学_绝对值(-5)}").c_str(), conn.handle());
  }

  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // What a program prints on both streams.
  static std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return text;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
      text.append(buffer.data(), n);
    pclose(pipe);
    return text;
  }

  // No form of any password of the test in `text`.
  static void expectNoPassword(const std::string& text, const std::string& where) {
    for (std::string p : {std::string(kPassword), std::string("Qx7-unseen")}) {
      EXPECT_EQ(text.find(p), std::string::npos) << where << " shows the password:\n" << text;
    }
  }

  std::filesystem::path dir;
  std::string dictionary;
  HostConnection conn;
};

TEST_P(DictionaryPassword, OnlyTheRightOneOpens) {
  Library lib;
  for (const char* wrong : kWrongPasswords) {
    EXPECT_EQ(readWith(lib, wrong), "") << "[" << wrong << "]";
  }
  EXPECT_EQ(readWith(lib, kPassword), "5");
  // Opened once, the dictionary is checked again at the next open: a wrong setting closes it.
  EXPECT_EQ(readWith(lib, "wrong"), "");
  unsetenv("CMDSQL_DICTIONARY_PASSWORD");  // the default password is not this file's
  EXPECT_STREQ(lib.read(gbk("{&R&select 数学_绝对值(-5)}").c_str(), conn.handle()), "");
}

TEST_P(DictionaryPassword, NeverInATrace) {
  const std::string trace = (dir / "trace.log").string();
  setenv("CMDSQL_TRACE", trace.c_str(), 1);
  {
    Library lib;  // reads the trace setting anew
    readWith(lib, kPassword);
    for (const char* wrong : kWrongPasswords) readWith(lib, wrong);
    setenv("CMDSQL_DICTIONARY", (dir / "missing.mdb").c_str(), 1);
    readWith(lib, kPassword);
  }
  const std::string lines = contents(trace);
  EXPECT_NE(lines.find("translate"), std::string::npos) << "no trace was written";
  expectNoPassword(lines, "the trace");
}

TEST_P(DictionaryPassword, NeverInTheOutputOfAProgram) {
  const std::string file = "'" + dictionary + "'";
  std::vector<std::string> runs;
  for (const char* password : {kPassword, "Qx7-unseen-pW"}) {
    const std::string setting = std::string("CMDSQL_DICTIONARY_PASSWORD='") + password + "' ";
    runs.push_back(setting + CMDSQL_DICT_TOOL " check " + file);
    runs.push_back(setting + CMDSQL_DICT_TOOL " dump " + file);
    runs.push_back(setting + CMDSQL_DICT_TOOL " build /dev/null " + (dir / "x.mdb").string());
    runs.push_back(setting + CMDSQL_DICT_TOOL " check /nonexistent.mdb");
    const ServerSettings s = ServerSettings::fromEnvironment();
    runs.push_back(setting + CMDSQL_TOOL " --no-defaults --trace -S '" + s.socket + "' -u '" +
                   s.user + "' -p'" + s.password + "' -D '" + s.database +
                   "' read '{&R&select 数学_绝对值(-5)}'");
  }
  for (const std::string& run : runs) {
    SCOPED_TRACE(run);
    expectNoPassword(output(run), "the output");
  }
  // A password given on the command line is not echoed either.
  expectNoPassword(
      output(std::string(CMDSQL_DICT_TOOL " check ") + file + " --password " + kPassword + "x"),
      "the output");
}

INSTANTIATE_TEST_SUITE_P(, DictionaryPassword,
                         ::testing::Values(dictionary::kJet3, dictionary::kJet4),
                         [](const auto& info) {
                           return info.param == dictionary::kJet3 ? "Jet3" : "Jet4";
                         });

}  // namespace
}  // namespace cmdsql::test
