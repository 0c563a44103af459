// Writes the dictionaries of the Windows tests that have the structures of files Access wrote
// and people edited for years, from the entries of a TSV file:
//
//   write_structured_dictionaries IN.tsv FOLDER
//
//   FOLDER/structured.tsv        the entries as written (values lengthened, see below)
//   FOLDER/structured.mdb        Jet 4; 中文名称 Text, 英文名称 Memo
//   FOLDER/structured-jet3.mdb   Jet 3; both columns Memo
//
// In both files the catalog row of 命令表 and some of its rows (数学_绝对值() and 字符串_长度()
// among them) are moved to other pages, the table definition goes on over a second page, and
// some values are lengthened after their SQL name so that they lie on a page of long values
// (数学_绝对值()) or in a chain of such pages (字符串_长度()).  The files are protected with the
// dictionary password setting (the default one when it is unset).
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dictionary/jet_writer.h"
#include "dictionary/settings.h"

namespace {

using cmdsql::dictionary::DictionaryRecord;

std::string lengthened(const std::string& value, std::size_t extra) {
  return value + " /* " + std::string(extra, 'x') + " */";
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: write_structured_dictionaries IN.tsv FOLDER\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<DictionaryRecord> records;
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) records.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  std::set<std::size_t> moved;
  std::string tsv;
  for (std::size_t i = 0; i < records.size(); ++i) {
    DictionaryRecord& record = records[i];
    if (record.chineseName == "数学_绝对值()" || i % 9 == 4) {
      record.englishName = lengthened(record.englishName, 300);
      moved.insert(i);
    } else if (record.chineseName == "字符串_长度()" || i % 9 == 7) {
      record.englishName = lengthened(record.englishName, 9000);
      moved.insert(i);
    } else if (i % 10 == 0) {
      moved.insert(i);
    }
    tsv += record.chineseName + "\t" + record.englishName + "\n";
  }
  const std::string folder = argv[2];
  if (records.empty() || !writeFile(folder + "/structured.tsv", tsv)) {
    std::cerr << "cannot read " << argv[1] << " or write " << folder << "\n";
    return 1;
  }
  using cmdsql::dictionary::ColumnKind;
  const struct {
    const char* name;
    uint8_t version;
    ColumnKind key;
    std::size_t extraColumns;
  } files[] = {{"structured.mdb", cmdsql::dictionary::kJet4, ColumnKind::Text, 130},
               {"structured-jet3.mdb", cmdsql::dictionary::kJet3, ColumnKind::Memo, 90}};
  for (const auto& file : files) {
    cmdsql::dictionary::WriteOptions options;
    options.version = file.version;
    options.password = cmdsql::dictionary::dictionaryPassword();
    options.keyKind = file.key;
    options.valueKind = ColumnKind::Memo;
    options.movedRecords = moved;
    options.moveCatalogEntry = true;
    options.extraColumns = file.extraColumns;
    std::string bytes, error;
    if (!cmdsql::dictionary::buildDictionaryFile(records, options, bytes, error)) {
      std::cerr << file.name << ": " << error << "\n";
      return 1;
    }
    if (!writeFile(folder + "/" + file.name, bytes)) {
      std::cerr << "cannot write " << folder << "/" << file.name << "\n";
      return 1;
    }
  }
  return 0;
}
