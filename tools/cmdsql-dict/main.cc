// cmdsql-dict: builds, prints and checks command dictionary files.
//
//   cmdsql-dict build IN.tsv OUT.mdb [--password P | --no-password] [--jet3]
//   cmdsql-dict dump FILE [--password P]
//   cmdsql-dict check FILE [--password P]
//
// IN.tsv holds UTF-8 lines "中文名称<TAB>英文名称"; empty lines are skipped.  Without --password
// the dictionary password setting (CMDSQL_DICTIONARY_PASSWORD, default as the library uses it)
// protects the file that build writes and opens the files that dump and check read.  A password
// given on the command line can be seen by other users of the machine; the setting cannot.
// check also reads a .tsv file.  The password never appears in any output.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "boundary/library_state.h"
#include "db/posix/charset.h"
#include "dictionary/command_table.h"
#include "dictionary/settings.h"
#include "jet_writer.h"

namespace {

using cmdsql::db::DictionaryRecord;

struct Arguments {
  std::string command;
  std::vector<std::string> files;
  std::optional<std::string> password;  // nullopt: the setting
  bool noPassword = false;
  bool jet3 = false;
};

int usage() {
  std::cerr << "usage: cmdsql-dict build IN.tsv OUT.mdb [--password P | --no-password] [--jet3]\n"
               "       cmdsql-dict dump FILE [--password P]\n"
               "       cmdsql-dict check FILE [--password P]\n";
  return 2;
}

std::optional<Arguments> parseArguments(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  Arguments arguments{argv[1], {}, std::nullopt, false, false};
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--password" && i + 1 < argc) {
      arguments.password = argv[++i];
    } else if (argument == "--no-password" && arguments.command == "build") {
      arguments.noPassword = true;
    } else if (argument == "--jet3" && arguments.command == "build") {
      arguments.jet3 = true;
    } else if (argument.starts_with("--")) {
      return std::nullopt;
    } else {
      arguments.files.push_back(argument);
    }
  }
  const std::size_t files = arguments.command == "build" ? 2 : 1;
  if (arguments.files.size() != files || (arguments.noPassword && arguments.password)) {
    return std::nullopt;
  }
  return arguments;
}

std::string passwordOf(const Arguments& arguments) {
  if (arguments.noPassword) return {};
  return arguments.password ? *arguments.password : cmdsql::db::dictionaryPassword();
}

std::optional<std::vector<DictionaryRecord>> readTsv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": cannot be read\n";
    return std::nullopt;
  }
  std::vector<DictionaryRecord> records;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (number == 1 && line.starts_with("\xef\xbb\xbf")) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos) {
      std::cerr << path << ":" << number << ": expected 中文名称<TAB>英文名称\n";
      return std::nullopt;
    }
    records.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return records;
}

// The command table through the library's own reader, with the dictionary settings.
std::optional<std::vector<DictionaryRecord>> readMdb(const std::string& path,
                                                     const std::string& password) {
  std::string error;
  const auto file = cmdsql::db::AccessFile::open(path, &error);
  if (!file) {
    std::cerr << path << ": " << error << "\n";
    return std::nullopt;
  }
  const auto options = cmdsql::db::dictionaryReadOptions(cmdsql::db::kCodePageUtf8);
  if (!file->passwordOpens(password, options)) {
    std::cerr << path << ": the password does not open this file\n";
    return std::nullopt;
  }
  auto records = cmdsql::db::readCommandTable(*file, options, &error);
  if (!records) std::cerr << path << ": " << error << "\n";
  return records;
}

int build(const Arguments& arguments) {
  const auto records = readTsv(arguments.files[0]);
  if (!records) return 1;
  cmdsql::dict::WriteOptions options;
  options.version = arguments.jet3 ? cmdsql::db::kJet3 : cmdsql::db::kJet4;
  options.password = passwordOf(arguments);
  std::string file, error;
  if (!cmdsql::dict::buildDictionaryFile(*records, options, file, error)) {
    std::cerr << arguments.files[0] << ": " << error << "\n";
    return 1;
  }
  // Written beside the target and renamed over it, so a reader never sees half a file.
  const std::string& out = arguments.files[1];
  const std::string temporary = out + ".part";
  {
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream.write(file.data(), static_cast<std::streamsize>(file.size()));
    if (!stream.flush()) {
      std::cerr << temporary << ": cannot be written\n";
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), out.c_str()) != 0) {
    std::cerr << out << ": cannot be written\n";
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}

int dump(const Arguments& arguments) {
  const auto records = readMdb(arguments.files[0], passwordOf(arguments));
  if (!records) return 1;
  for (const DictionaryRecord& record : *records) {
    std::cout << record.chineseName << '\t' << record.englishName << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}

// The category prefixes as UTF-8, from the library's own list.
std::vector<std::string> prefixes() {
  std::vector<std::string> result;
  for (const std::string& prefix : cmdsql::defaultCategoryPrefixes()) {
    result.push_back(cmdsql::db::convertCharset(prefix, "GBK", "UTF-8").value_or(prefix));
  }
  return result;
}

int check(const Arguments& arguments) {
  const std::string& path = arguments.files[0];
  const auto records =
      path.ends_with(".tsv") ? readTsv(path) : readMdb(path, passwordOf(arguments));
  if (!records) return 1;
  const std::vector<std::string> known = prefixes();
  std::map<std::string, int> seen;
  int findings = 0;
  auto report = [&](const std::string& key, const char* what) {
    std::cout << key << ": " << what << '\n';
    ++findings;
  };
  for (const DictionaryRecord& record : *records) {
    const std::string& key = record.chineseName;
    if (!key.ends_with("()")) report(key, "key does not end in \"()\"");
    if (record.englishName.find('(') == std::string::npos) report(key, "value has no \"(\"");
    if (++seen[key] == 2) report(key, "duplicate key");
    bool prefixed = false;
    for (const std::string& prefix : known) prefixed = prefixed || key.starts_with(prefix);
    if (!prefixed) report(key, "unknown category prefix");
  }
  std::cout << records->size() << " entries, " << findings << " findings\n";
  return findings == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = parseArguments(argc, argv);
  if (!arguments) return usage();
  if (arguments->command == "build") return build(*arguments);
  if (arguments->command == "dump") return dump(*arguments);
  if (arguments->command == "check") return check(*arguments);
  return usage();
}
