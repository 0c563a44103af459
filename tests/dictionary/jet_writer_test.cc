// Dictionary files with the structures of files that Access wrote and people edited for years
// (rows moved to another page in the catalog and in the table, a table definition over two
// pages, Memo values in the row, on another page and in a chain of pages), read back by
// mdbtools' own mdb-export (the oracle) and by the library's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "dictionary/access_file.h"
#include "dictionary/command_table.h"
#include "dictionary/dictionary_fixture.h"

namespace cmdsql::test {
namespace {

// What `mdb-export -H -d '\t' -Q -e -b strip` prints for the table.
std::string mdbExport(const std::string& path, const std::string& table) {
  return run(std::string(MDB_EXPORT_PROGRAM) + " -H -d '\t' -Q -e -b strip '" + path + "' '" +
             table + "' 2>&1");
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  while (times-- > 0) out += text;
  return out;
}

// The records of a dictionary; with `memo`, values that need every kind of Memo storage (short
// ones stay in the row, longer ones go on a page of long values, the longest over a chain).
Records records(std::size_t count, bool memo) {
  Records records;
  for (std::size_t i = 0; i < count; ++i) {
    std::string value = "CONCAT(X,'" + std::to_string(i) + "')";
    if (i % 11 == 4) value = "REPLACE(X,'\t','\\\\n\r')";
    if (memo && i % 7 == 3) value = "CASE X " + std::string(300 + i, 'w') + " END";
    if (memo && i % 7 == 5) value = "LEFT(X," + std::string(9000 + i, '9') + ")";
    if (memo && i % 11 == 4) value += repeated("长", 120);
    records.push_back({"数学_函数" + std::to_string(i) + "()", value});
  }
  return records;
}

unsigned u32(const std::string& bytes, std::size_t at) {
  unsigned value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// What a file holds of the structures, counted from its pages.
struct Counts {
  int continuedDefinitions = 0;  // definition pages naming a next page
  int movedCatalogRows = 0;      // row offsets with the flag of a moved row, on catalog pages
  int movedTableRows = 0;        // the same on the pages of other tables
  bool longValueRows = false;    // Memo values on pages of their own
  bool chainedRows = false;      // rows of long values that name the next one
  bool operator==(const Counts&) const = default;
};

Counts countStructures(const std::string& file, uint8_t version) {
  const std::size_t size = version == dictionary::kJet3 ? 2048 : 4096;
  const std::size_t rowCount = version == dictionary::kJet3 ? 8 : 12;
  Counts counts;
  for (std::size_t page = size; page + size <= file.size(); page += size) {
    if (file[page] == 0x02 && u32(file, page + 4) != 0) ++counts.continuedDefinitions;
    if (file[page] != 0x01) continue;
    const bool longValues = file.compare(page + 4, 4, "LVAL") == 0;
    const unsigned rows = u32(file, page + rowCount) & 0xffff;
    for (unsigned row = 0; row < rows; ++row) {
      const unsigned offset = u32(file, page + rowCount + 2 + 2 * row) & 0xffff;
      if (longValues) {
        const std::size_t next = (u32(file, page + (offset & 0x1fff)) >> 8) * size;
        const bool link = next > 0 && next < file.size() && file.compare(next + 4, 4, "LVAL") == 0;
        (link ? counts.chainedRows : counts.longValueRows) = true;
        continue;
      }
      if ((offset & 0xc000) != 0x4000) continue;
      ++(u32(file, page + 4) == 2 ? counts.movedCatalogRows : counts.movedTableRows);
    }
  }
  return counts;
}

struct Structure {
  const char* what;
  dictionary::ColumnKind key;
  dictionary::ColumnKind value;
  std::set<std::size_t> moved;
  bool moveCatalogEntry;
  std::size_t extraColumns;  // Jet 4; Jet 3 files get two thirds of them (their rows are short)
  Counts expected;
};

class JetWriterTest : public ::testing::TestWithParam<uint8_t> {
 protected:
  TemporaryDirectory directory_;
};

TEST_P(JetWriterTest, MdbExportReadsEveryStructure) {
  using dictionary::ColumnKind;
  const bool jet3 = GetParam() == dictionary::kJet3;
  const Structure structures[] = {
      {"plain text", ColumnKind::Text, ColumnKind::Text, {}, false, 0, {}},
      {"memo values", ColumnKind::Text, ColumnKind::Memo, {}, false, 0, {0, 0, 0, true, true}},
      {"both memo", ColumnKind::Memo, ColumnKind::Memo, {}, false, 0, {0, 0, 0, true, true}},
      {"moved rows", ColumnKind::Text, ColumnKind::Text, {0, 5, 6, 29}, true, 0, {0, 1, 4}},
      {"definition on two pages",
       ColumnKind::Text,
       ColumnKind::Memo,
       {2},
       true,
       130,
       {1, 1, 1, true, true}},
  };
  for (const Structure& s : structures) {
    for (const char* password : {"", "密码"}) {
      SCOPED_TRACE(std::string(s.what) + (*password ? " with a password" : ""));
      const Records written = records(30, s.value == ColumnKind::Memo);
      dictionary::WriteOptions options;
      options.version = GetParam();
      options.password = password;
      options.keyKind = s.key;
      options.valueKind = s.value;
      options.movedRecords = s.moved;
      options.moveCatalogEntry = s.moveCatalogEntry;
      options.extraColumns = jet3 ? s.extraColumns * 2 / 3 : s.extraColumns;
      std::string bytes, error;
      ASSERT_TRUE(dictionary::buildDictionaryFile(written, options, bytes, error)) << error;
      const std::string path = directory_.file("d.mdb");
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
      std::string expected;
      for (const auto& record : written) {
        std::vector<std::optional<std::string>> row = {record.chineseName, record.englishName};
        row.resize(2 + options.extraColumns);
        expected += exportLine(row) + "\n";
      }
      EXPECT_EQ(countStructures(bytes, options.version), s.expected);
      const std::vector<std::string> exported = sortedLines(mdbExport(path, "命令表"));
      EXPECT_EQ(exported, sortedLines(expected));
      EXPECT_EQ(run(std::string(MDB_TABLES_PROGRAM) + " -1 '" + path + "'"), "命令表\n");

      // The library's reader agrees with mdb-export, and reads the records in their order (it
      // follows a moved row from its slot).
      std::string readError;
      const auto file = dictionary::AccessFile::fromBytes(bytes, &readError);
      ASSERT_TRUE(file) << readError;
      EXPECT_TRUE(file->passwordOpens(password));
      EXPECT_EQ(file->userTables(), std::vector<std::string>{"命令表"});
      const auto table = file->readTextColumns("命令表", {}, &readError);
      ASSERT_TRUE(table) << readError;
      std::string lines;
      for (const auto& row : table->rows) lines += exportLine(row) + "\n";
      EXPECT_EQ(sortedLines(lines), exported);
      const auto read = dictionary::readCommandTable(*file, {}, &readError);
      ASSERT_TRUE(read) << readError;
      ASSERT_EQ(read->size(), written.size());
      for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ((*read)[i].chineseName, written[i].chineseName) << i;
        EXPECT_EQ((*read)[i].englishName, written[i].englishName) << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, JetWriterTest,
                         ::testing::Values(dictionary::kJet3, dictionary::kJet4),
                         [](const auto& info) {
                           return info.param == dictionary::kJet3 ? "Jet3" : "Jet4";
                         });

}  // namespace
}  // namespace cmdsql::test
