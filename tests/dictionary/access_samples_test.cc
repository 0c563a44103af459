// Real Access files, read through the reader and compared with what mdbtools reads from them.
//
// The files are not part of the repository: CMDSQL_ACCESS_SAMPLES names the folder (files/*.mdb,
// and expected/<file>/<table>.tsv with the Text and Memo columns of each user table, one line per
// row as mdb-export writes them).  Without the setting the test is skipped.  Every table is read,
// also when an earlier one failed, and the counts of tables read identically, refused and misread
// are printed; the test fails unless every table is read identically.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dictionary/access_file.h"
#include "support/export_line.h"

namespace cmdsql::dictionary {
namespace {

namespace fs = std::filesystem;

fs::path utf8Path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::vector<std::string> lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> result;
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> result;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) result.push_back(field);
  if (!line.empty() && line.back() == '\t') result.emplace_back();
  return result;
}

using test::exportLine;

// The database passwords the corpus' README lists, as "| `FILE.mdb` | `PASSWORD` |".
std::map<std::string, std::string> passwords(const fs::path& readme) {
  std::map<std::string, std::string> result;
  for (const std::string& line : lines(readme)) {
    const auto parts = fields([&] {
      std::string tabs = line;
      std::replace(tabs.begin(), tabs.end(), '|', '\t');
      return tabs;
    }());
    if (parts.size() != 4 || !parts[0].empty()) continue;
    auto quoted = [](std::string text) {
      text.erase(0, text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      return text.size() >= 2 && text.front() == '`' && text.back() == '`'
                 ? text.substr(1, text.size() - 2)
                 : std::string();
    };
    const std::string file = quoted(parts[1]);
    const std::string password = quoted(parts[2]);
    if (file.ends_with(".mdb") && !password.empty()) result[file] = password;
  }
  return result;
}

struct Counts {
  int identical = 0;
  int refused = 0;
  int misread = 0;
};

class AccessSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("CMDSQL_ACCESS_SAMPLES");
    if (folder == nullptr || *folder == '\0') {
      GTEST_SKIP() << "CMDSQL_ACCESS_SAMPLES is not set: no real Access files were read";
    }
    root_ = utf8Path(folder);
    ASSERT_TRUE(fs::is_directory(root_ / "files")) << utf8Text(root_) << " holds no files/";
  }

  // Compares every Text and Memo table of `file`, read with `options`, with the expected lines
  // in `expected` (table name as read -> expected file).
  void compareTables(const AccessFile& file, const std::string& name,
                     const AccessReadOptions& options,
                     const std::map<std::string, fs::path>& expected, Counts& counts) {
    std::string error;
    const auto tables = file.userTables(options, &error);
    ASSERT_TRUE(tables) << name << ": " << error;
    std::set<std::string> seen;
    for (const std::string& table : *tables) {
      SCOPED_TRACE(name + " / " + table);
      const auto read = file.readTextColumns(table, options, &error);
      if (!read) {
        ADD_FAILURE() << "refused: " << error;
        ++counts.refused;
        continue;
      }
      if (read->names.empty()) continue;
      seen.insert(table);
      const auto want = expected.find(table);
      if (want == expected.end()) {
        ADD_FAILURE() << "a table that mdbtools did not list";
        ++counts.misread;
        continue;
      }
      std::vector<std::string> got;
      for (const auto& row : read->rows) got.push_back(exportLine(row));
      std::vector<std::string> wanted = lines(want->second);
      std::sort(got.begin(), got.end());
      std::sort(wanted.begin(), wanted.end());
      if (got == wanted) {
        ++counts.identical;
        continue;
      }
      ++counts.misread;
      std::vector<std::string> extra, missing;
      std::set_difference(got.begin(), got.end(), wanted.begin(), wanted.end(),
                          std::back_inserter(extra));
      std::set_difference(wanted.begin(), wanted.end(), got.begin(), got.end(),
                          std::back_inserter(missing));
      ADD_FAILURE() << "misread: " << got.size() << " rows, " << wanted.size() << " expected; "
                    << extra.size() << " not expected, " << missing.size() << " missing"
                    << (extra.empty() ? "" : "; first not expected: " + extra.front())
                    << (missing.empty() ? "" : "; first missing: " + missing.front());
    }
    for (const auto& [table, path] : expected) {
      if (!seen.contains(table)) {
        ADD_FAILURE() << name << ": table " << table << " was not listed";
        ++counts.refused;
      }
    }
  }

  fs::path root_;
};

TEST_F(AccessSamples, EveryTableReadsAsMdbtoolsReadsIt) {
  const auto known = passwords(root_ / "README.md");
  // The GBK forms of the names of the files whose header says 1252 and whose text is GBK.
  std::map<std::string, std::map<std::string, std::string>> gbkNames;
  for (const std::string& line : lines(root_ / "expected" / "gbk-names.tsv")) {
    const auto parts = fields(line);
    if (parts.size() >= 3 && parts[0] != "file") gbkNames[parts[0]][parts[2]] = parts[1];
  }

  Counts western, chinese;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(root_ / "files")) {
    if (entry.path().extension() != ".mdb") continue;
    ++files;
    const std::string name = utf8Text(entry.path().stem());
    SCOPED_TRACE(name);
    std::string error;
    const auto file = AccessFile::open(utf8Text(entry.path()), &error);
    if (!file) {
      ADD_FAILURE() << "refused: " << error;
      continue;
    }
    // A password does not change how the file is stored; it still has to open the file.
    if (const auto password = known.find(utf8Text(entry.path().filename()));
        password != known.end()) {
      EXPECT_FALSE(file->passwordOpens(""));
      EXPECT_FALSE(file->passwordOpens(password->second + "x"));
      EXPECT_TRUE(file->passwordOpens(password->second, {kCodePageUtf8, kCodePageWestern}));
    }
    const fs::path folder = root_ / "expected" / utf8Path(name);
    std::map<std::string, fs::path> plain, gbk;
    for (const auto& table : fs::directory_iterator(folder)) {
      const std::string stem = utf8Text(table.path().stem());
      if (stem.ends_with(".gbk")) {
        const std::string cp1252 = stem.substr(0, stem.size() - 4);
        for (const auto& [asGbk, asCp1252] : gbkNames[name]) {
          if (asCp1252 == cp1252) gbk[asGbk] = table.path();
        }
      } else {
        plain[stem] = table.path();
      }
    }
    // Read as the header says, 1252 as 1252, this is what mdbtools reads by default.
    compareTables(*file, name, {kCodePageUtf8, kCodePageWestern}, plain, western);
    // With the default setting a 1252 file of Jet 3 is GBK, which these files are.
    if (!gbk.empty()) compareTables(*file, name, {}, gbk, chinese);
  }
  EXPECT_GT(files, 0);
  std::cout << "[ samples  ] " << files
            << " files; tables read as their header says: " << western.identical << " identical, "
            << western.refused << " refused, " << western.misread
            << " misread; read as GBK: " << chinese.identical << " identical, " << chinese.refused
            << " refused, " << chinese.misread << " misread\n";
}

}  // namespace
}  // namespace cmdsql::dictionary
