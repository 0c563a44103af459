// Damaged copies of good Access files: cut short at every page, each page zeroed, each pair of
// neighbouring pages swapped.  Every copy is read as the library reads a dictionary (the command
// table) or, for real Access files, as the tools read one (every table's Text and Memo columns),
// and compared with what the intact file reads: identical, refused, or misread.  A misread is
// the fault: a reader that gives other rows than the file holds without saying so.
//
// The sample dictionaries are written by the dictionary writer (Jet 3 and Jet 4, Text and Memo
// values, moved rows, a definition over two pages).  When CMDSQL_ACCESS_SAMPLES names a folder of
// real Access files, their copies are read too.  The counts of each shape are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/access_file.h"
#include "dictionary/command_table.h"
#include "dictionary/dictionary_fixture.h"

namespace cmdsql::dictionary {
namespace {

namespace fs = std::filesystem;

// What a file reads as: one line per table name and per row, rows sorted within their table
// (the order of pages is not the file's content); nullopt when the reader refuses it.
using Reading = std::optional<std::vector<std::string>>;

std::string joined(const std::vector<AccessValue>& row) {
  std::string line;
  for (const AccessValue& value : row) (line += value ? "=" + *value : "NULL") += '\t';
  return line;
}

Reading readCommandTableOf(const std::string& bytes) {
  const auto file = AccessFile::fromBytes(bytes);
  if (!file) return std::nullopt;
  const auto records = readCommandTable(*file, {});
  if (!records) return std::nullopt;
  std::vector<std::string> lines;
  for (const DictionaryRecord& record : *records) {
    lines.push_back(record.chineseName + '\t' + record.englishName);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

Reading readEveryTable(const std::string& bytes) {
  const AccessReadOptions options{kCodePageUtf8, kCodePageWestern};
  const auto file = AccessFile::fromBytes(bytes);
  if (!file) return std::nullopt;
  const auto tables = file->userTables(options);
  if (!tables) return std::nullopt;
  std::vector<std::string> lines;
  for (const std::string& table : *tables) {
    const auto read = file->readTextColumns(table, options);
    if (!read) return std::nullopt;
    lines.push_back("table " + table);
    std::vector<std::string> rows;
    for (const auto& row : read->rows) rows.push_back(joined(row));
    std::sort(rows.begin(), rows.end());
    lines.insert(lines.end(), rows.begin(), rows.end());
  }
  return lines;
}

struct Counts {
  int identical = 0;
  int refused = 0;
  int misread = 0;
  std::vector<std::string> misreadCopies;  // the first few, named
};

struct Shape {
  const char* name;
  // The copies of a file of `pages` pages of `pageSize` bytes, each with its name.
  std::function<void(std::string_view file, std::size_t pageSize,
                     const std::function<void(const std::string&, const std::string&)>&)>
      copies;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> list = {
      {"truncated",
       [](std::string_view file, std::size_t pageSize, const auto& use) {
         for (std::size_t keep = pageSize; keep < file.size(); keep += pageSize) {
           use("cut at " + std::to_string(keep), std::string(file.substr(0, keep)));
           use("cut at " + std::to_string(keep + pageSize / 2),
               std::string(file.substr(0, keep + pageSize / 2)));
         }
       }},
      {"zeroed page",
       [](std::string_view file, std::size_t pageSize, const auto& use) {
         for (std::size_t at = pageSize; at < file.size(); at += pageSize) {
           std::string copy(file);
           std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(at), pageSize, '\0');
           use("page " + std::to_string(at / pageSize) + " zeroed", copy);
         }
       }},
      {"swapped pages",
       [](std::string_view file, std::size_t pageSize, const auto& use) {
         for (std::size_t at = pageSize; at + 2 * pageSize <= file.size(); at += pageSize) {
           std::string copy(file);
           std::swap_ranges(copy.begin() + static_cast<std::ptrdiff_t>(at),
                            copy.begin() + static_cast<std::ptrdiff_t>(at + pageSize),
                            copy.begin() + static_cast<std::ptrdiff_t>(at + pageSize));
           if (copy == file) continue;  // two equal pages
           use("pages " + std::to_string(at / pageSize) + " and " +
                   std::to_string(at / pageSize + 1) + " swapped",
               copy);
         }
       }},
  };
  return list;
}

// Counts the copies of `file` of every shape.
void countCopies(const std::string& name, const std::string& file,
                 const std::function<Reading(const std::string&)>& read,
                 std::vector<Counts>& counts) {
  const Reading intact = read(file);
  ASSERT_TRUE(intact) << name << " does not read intact";
  const std::size_t pageSize = AccessFile::fromBytes(file)->header().version == kJet3 ? 2048 : 4096;
  for (std::size_t s = 0; s < shapes().size(); ++s) {
    shapes()[s].copies(file, pageSize, [&](const std::string& copyName, const std::string& copy) {
      const Reading got = read(copy);
      Counts& c = counts[s];
      if (!got) {
        ++c.refused;
      } else if (*got == *intact) {
        ++c.identical;
      } else {
        ++c.misread;
        if (c.misreadCopies.size() < 5) c.misreadCopies.push_back(name + ", " + copyName);
      }
    });
  }
}

void report(const std::string& what, const std::vector<Counts>& counts) {
  for (std::size_t s = 0; s < shapes().size(); ++s) {
    const Counts& c = counts[s];
    std::cout << "[ damaged  ] " << what << ", " << shapes()[s].name << ": " << c.identical
              << " identical, " << c.refused << " refused, " << c.misread << " misread\n";
    for (const std::string& copy : c.misreadCopies) ADD_FAILURE() << "misread: " << copy;
  }
}

std::string sampleDictionary(uint8_t version, bool memo, bool structures) {
  test::Records records;
  for (std::size_t i = 0; i < 105; ++i) {
    std::string value = "F" + std::to_string(i) + "(X)";
    if (memo && i % 9 == 4) value += std::string(600 + 40 * i, 'm');
    records.push_back({"数学_函数" + std::to_string(i) + "()", value});
  }
  dictionary::WriteOptions options;
  options.version = version;
  options.password = "580917";
  if (memo) options.valueKind = dictionary::ColumnKind::Memo;
  if (structures) {
    options.movedRecords = {3, 50, 104};
    options.moveCatalogEntry = true;
    options.extraColumns = 100;
  }
  std::string bytes, error;
  EXPECT_TRUE(dictionary::buildDictionaryFile(records, options, bytes, error)) << error;
  return bytes;
}

TEST(DamagedCopies, OfTheSampleDictionariesAreRefusedOrReadAsTheyWere) {
  std::vector<Counts> counts(shapes().size());
  for (uint8_t version : {kJet3, kJet4}) {
    for (const auto& [memo, structures] : {std::pair{false, false}, {true, false}, {false, true}}) {
      const std::string name = std::string(version == kJet3 ? "Jet 3" : "Jet 4") +
                               (memo ? " memo" : "") + (structures ? " structures" : "");
      countCopies(name, sampleDictionary(version, memo, structures), readCommandTableOf, counts);
    }
  }
  report("sample dictionaries", counts);
}

TEST(DamagedCopies, OfRealAccessFilesAreRefusedOrReadAsTheyWere) {
  const char* folder = std::getenv("CMDSQL_ACCESS_SAMPLES");
  if (folder == nullptr || *folder == '\0') {
    GTEST_SKIP() << "CMDSQL_ACCESS_SAMPLES is not set: no real Access files were damaged";
  }
  std::vector<Counts> counts(shapes().size());
  for (const auto& entry : fs::directory_iterator(fs::path(folder) / "files")) {
    if (entry.path().extension() != ".mdb") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    countCopies(entry.path().filename().string(), bytes, readEveryTable, counts);
  }
  report("real Access files", counts);
}

}  // namespace
}  // namespace cmdsql::dictionary
