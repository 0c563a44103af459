/*
 * Carries out the commands on dictionary files: it reads a TSV text or an Access file into Entry
 * values, checks or changes them, and prints the result or writes a new Access file. The readers
 * complain about a failure themselves and return an empty optional, which the commands turn into
 * status 1 without a second message. Entry::line is a text line for TSV and a row counted from 1
 * for an Access file. build and edit have the whole new file made in memory before they touch the
 * path it goes to. Each command ends by flushing standard output, so output that could not be
 * written gives status 1 too.
 */
#include "verbs.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "boundary/library_state.h"
#include "dictionary/access_file.h"
#include "dictionary/command_table.h"
#include "dictionary/jet_writer.h"
#include "dictionary/settings.h"
#include "entries.h"
#include "platform/code_page.h"

namespace cmdsql::dict {
namespace {

// The switch for no password wins over a password given, and that wins over the library's own
// dictionaryPassword(). A given password counts by being present, so an empty one is used as it
// is.
std::string passwordOf(const Arguments& arguments) {
  if (arguments.noPassword) return {};
  return arguments.password ? *arguments.password : cmdsql::dictionary::dictionaryPassword();
}

std::optional<std::string> readInput(const std::string& path) {
  std::string error;
  auto bytes = readFile(path, error);
  if (!bytes) complain(path + ": cannot be read: " + error);
  return bytes;
}

// Problems are printed whether or not parseTsv gives entries back. They are joined to the path
// with a bare colon, so each text has to begin with its line number to give the FILE:LINE: form.
std::optional<std::vector<Entry>> readTsv(const std::string& path) {
  const auto text = readInput(path);
  if (!text) return std::nullopt;
  std::vector<std::string> problems;
  auto entries = parseTsv(*text, problems);
  for (const std::string& problem : problems) complain(path + ":" + problem);
  return entries;
}

// Built on the first call and shared by reference afterwards. Texts are asked for as UTF-8, the
// encoding in which the GBK test, the prefix test and the output take them.
const cmdsql::dictionary::AccessReadOptions& readOptions() {
  static const auto options =
      cmdsql::dictionary::dictionaryReadOptions(cmdsql::dictionary::kCodePageUtf8);
  return options;
}

// The Access file, read by pages through the library's own reader, when the password opens it.
// `given`: the password came from --password (otherwise from the setting or the default).
std::optional<cmdsql::dictionary::AccessFile> openAccessFile(const std::string& path,
                                                             const std::string& password,
                                                             bool given) {
  std::string error;
  auto file = cmdsql::dictionary::AccessFile::open(path, &error);
  if (!file) {
    complain(path + ": " + error);
  } else if (!file->passwordOpens(password, readOptions())) {
    complain(path + (given ? ": the password does not open this file"
                           : ": the file is protected with a password: give it with --password P "
                             "or the setting CMDSQL_DICTIONARY_PASSWORD"));
    // Emptying the optional makes a wrong password look like a failed open, so callers have one
    // case to test.
    file.reset();
  }
  return file;
}

std::optional<cmdsql::dictionary::AccessFile> openAccessFile(const std::string& path,
                                                             const Arguments& arguments) {
  return openAccessFile(path, passwordOf(arguments), arguments.password.has_value());
}

// `opened` receives the file only when its records were read; edit passes it because it needs the
// header afterwards. After a failure it is left as it was.
std::optional<std::vector<Entry>> readDictionary(
    const std::string& path, const Arguments& arguments,
    std::optional<cmdsql::dictionary::AccessFile>* opened = nullptr) {
  auto file = openAccessFile(path, arguments);
  if (!file) return std::nullopt;
  std::string error;
  const auto records = cmdsql::dictionary::readCommandTable(*file, readOptions(), &error);
  if (!records) {
    complain(path + ": " + error);
    return std::nullopt;
  }
  std::vector<Entry> entries;
  for (const auto& record : *records) {
    // The size is taken before the entry is added, so the first record gets 0 + 1 = row 1.
    entries.push_back(
        {record.chineseName, record.englishName, static_cast<int>(entries.size()) + 1});
  }
  if (opened != nullptr) *opened = std::move(file);
  return entries;
}

// The texts of the entry that GBK cannot hold, one finding each ("中文名称 holds ...").
std::vector<std::string> textsWithoutGbk(const Entry& entry) {
  std::vector<std::string> findings;
  // Pointers spare copies of the two texts. Each column is tested once, so an entry yields at most
  // two findings, however many such characters it holds.
  for (const auto& [column, text] :
       {std::pair{"中文名称", &entry.key}, {"英文名称", &entry.value}}) {
    if (const auto character = characterWithoutGbk(*text)) {
      findings.push_back(std::string(column) + " holds a character GBK cannot hold: " + *character);
    }
  }
  return findings;
}

// The category prefixes as UTF-8, from the library's own list.
std::vector<std::string> prefixes() {
  std::vector<std::string> result;
  for (const std::string& prefix : cmdsql::defaultCategoryPrefixes()) {
    // The library's list is in GBK while keys are UTF-8, and starts_with compares bytes, so the
    // prefixes must be converted first. One that cannot be converted stays in the list unchanged.
    result.push_back(cmdsql::platform::convertCodePage(prefix, cmdsql::platform::kCodePageGbk,
                                                       cmdsql::platform::kCodePageUtf8)
                         .value_or(prefix));
  }
  return result;
}

// `entry` points into the vector given to findingsOf, so that vector must outlive the findings and
// must not grow or shrink while they are in use.
struct Finding {
  const Entry* entry;  // nullptr: of the whole file
  std::string what;
};

// What translation cannot use: keys without "()", values without "(", duplicate keys, unknown
// prefixes, texts GBK cannot hold, no entries at all.  `lines` names the unit of Entry::line.
std::vector<Finding> findingsOf(const std::vector<Entry>& entries, const std::string& lines) {
  const std::vector<std::string> known = prefixes();
  std::map<std::string, const Entry*> seen;
  std::vector<Finding> findings;
  for (const Entry& entry : entries) {
    // The tests do not exclude one another: a key "abc" with the value "x" is reported for its
    // missing "()" and again for its missing "(", and may be reported further below.
    auto report = [&](const std::string& what) { findings.push_back({&entry, what}); };
    const std::string& key = entry.key;
    if (!key.ends_with("()")) report("key does not end in \"()\"");
    if (entry.value.find('(') == std::string::npos) report("value has no \"(\"");
    const auto [first, fresh] = seen.emplace(key, &entry);
    if (!fresh) {
      report("duplicate key: " + lines + std::to_string(first->second->line) + " has \"" +
             first->second->value + "\" (used), " + lines + std::to_string(entry.line) + " has \"" +
             entry.value + "\"");
    }
    bool prefixed = false;
    for (const std::string& prefix : known) prefixed = prefixed || key.starts_with(prefix);
    if (!prefixed) report("unknown category prefix");
    for (const std::string& finding : textsWithoutGbk(entry)) {
      report(finding + "; the library does not open a dictionary that holds it");
    }
  }
  if (entries.empty()) {
    findings.push_back({nullptr, "no entries; the library does not open a dictionary without any"});
  }
  return findings;
}

// An entry's finding reads "d.tsv:7: KEY: what"; one about the whole file has neither line nor
// key: "d.tsv: what".
std::string findingLine(const std::string& path, const Finding& finding) {
  if (finding.entry == nullptr) return path + ": " + finding.what;
  return path + ':' + std::to_string(finding.entry->line) + ": " + finding.entry->key + ": " +
         finding.what;
}

}  // namespace

int dump(const Arguments& arguments) {
  const auto entries = readDictionary(arguments.files[0], arguments);
  if (!entries) return 1;
  for (const Entry& entry : *entries) std::cout << entry.key << '\t' << entry.value << '\n';
  // A stream that failed in an earlier write stays failed, so this one test covers the lines
  // printed above as well.
  return std::cout.flush() ? 0 : 1;
}

int check(const Arguments& arguments) {
  const std::string& path = arguments.files[0];
  // The ending is compared exactly, case included: "d.tsv" is read as text, while "d.TSV" is
  // opened as an Access file.
  const bool tsv = path.ends_with(".tsv");
  const auto entries = tsv ? readTsv(path) : readDictionary(path, arguments);
  if (!entries) return 1;
  const std::vector<Finding> findings = findingsOf(*entries, tsv ? "line " : "row ");
  for (const Finding& finding : findings) std::cout << findingLine(path, finding) << '\n';
  std::cout << entries->size() << " entries, " << findings.size()
            << (findings.size() == 1 ? " finding\n" : " findings\n");
  // Tested before the findings are, so that an answer that did not get out never ends with status
  // 0.
  if (!std::cout.flush()) return 1;
  return findings.empty() ? 0 : 1;
}

int build(const Arguments& arguments) {
  const std::string& in = arguments.files[0];
  const std::string& out = arguments.files[1];
  const auto entries = readTsv(in);
  if (!entries) return 1;
  std::vector<cmdsql::dictionary::DictionaryRecord> records;
  // Refusal waits until the loop is over, so one run names every entry with a text that GBK cannot
  // hold.
  bool refused = false;
  for (const Entry& entry : *entries) {
    for (const std::string& finding : textsWithoutGbk(entry)) {
      complain(in + ":" + std::to_string(entry.line) + ": " + finding);
      refused = true;
    }
    records.push_back({entry.key, entry.value});
  }
  if (refused) return 1;
  cmdsql::dictionary::WriteOptions options;
  options.version = arguments.jet3 ? cmdsql::dictionary::kJet3 : cmdsql::dictionary::kJet4;
  options.password = passwordOf(arguments);
  if (arguments.memo) options.valueKind = cmdsql::dictionary::ColumnKind::Memo;
  std::string file, error;
  std::size_t failed = records.size();
  if (!cmdsql::dictionary::buildDictionaryFile(records, options, file, error, &failed)) {
    std::string line;
    if (failed < entries->size()) line.append(":").append(std::to_string((*entries)[failed].line));
    complain(in + line + ": " + error);
    return 1;
  }
  if (!writeFileAtomically(out, file, error)) {
    complain(out + ": cannot be written: " + error);
    return 1;
  }
  // What check would flag is written all the same, and said.
  for (const Finding& finding : findingsOf(*entries, "line ")) {
    complain("warning: " + findingLine(in, finding));
  }
  std::cout << out << ": " << records.size() << (records.size() == 1 ? " entry, " : " entries, ")
            << (arguments.jet3 ? "Jet 3" : "Jet 4") << ", "
            << (options.password.empty() ? "no password" : "password-protected") << '\n';
  return std::cout.flush() ? 0 : 1;
}

int tables(const Arguments& arguments) {
  const std::string& path = arguments.files[0];
  const auto file = openAccessFile(path, arguments);
  if (!file) return 1;
  std::string error;
  const auto names = file->userTables(readOptions(), &error);
  if (!names) {
    complain(path + ": " + error);
    return 1;
  }
  for (const std::string& name : *names) std::cout << name << '\n';
  return std::cout.flush() ? 0 : 1;
}

int exportTable(const Arguments& arguments) {
  const std::string& path = arguments.files[0];
  const auto file = openAccessFile(path, arguments);
  if (!file) return 1;
  std::string error;
  // The whole table is read before anything is printed, so a failed read leaves no partial output.
  const auto table = file->readAllColumns(arguments.files[1], readOptions(), &error);
  if (!table) {
    complain(path + ": " + error);
    return 1;
  }
  if (arguments.header) {
    // The names are wrapped as optionals to fit exportLine, which formats the rows too, so header
    // and rows come out in the same form.
    std::vector<std::optional<std::string>> names(table->names.begin(), table->names.end());
    std::cout << exportLine(names) << '\n';
  }
  for (const auto& row : table->rows) std::cout << exportLine(row) << '\n';
  return std::cout.flush() ? 0 : 1;
}

// add, set and remove: the entries read, changed, and written back over the file in one rename,
// with the file's Jet version and password.  A Memo column is kept where a value needs one.
int edit(const Arguments& arguments) {
  const std::string& path = arguments.files[0];
  const std::string& name = arguments.files[1];
  std::optional<cmdsql::dictionary::AccessFile> file;
  auto entries = readDictionary(path, arguments, &file);
  if (!entries) return 1;
  // The first match is taken, so among duplicate keys set and remove act on the one that
  // findingsOf calls used.
  const auto found = std::find_if(entries->begin(), entries->end(),
                                  [&](const Entry& entry) { return entry.key == name; });
  if (arguments.command == "add") {
    if (found != entries->end()) {
      complain(path + ": " + name + " is already an entry (row " + std::to_string(found->line) +
               "); set changes its value");
      return 1;
    }
    // Adding to the vector may invalidate `found`, which must not be used after this point.
    entries->push_back({name, arguments.files[2], static_cast<int>(entries->size()) + 1});
  } else if (found == entries->end()) {
    complain(path + ": no entry " + name + (arguments.command == "set" ? "; add adds one" : ""));
    return 1;
  } else if (arguments.command == "set") {
    found->value = arguments.files[2];
  } else {
    // Later entries keep their old row numbers; nothing below reads them.
    entries->erase(found);
  }
  std::vector<cmdsql::dictionary::DictionaryRecord> records;
  for (const Entry& entry : *entries) {
    // Entries that were not changed are tested too, and the first finding ends the run with the
    // file untouched.
    for (const std::string& finding : textsWithoutGbk(entry)) {
      complain(path + ": " + entry.key + ": " + finding);
      return 1;
    }
    records.push_back({entry.key, entry.value});
  }
  cmdsql::dictionary::WriteOptions options;
  options.version = file->header().version;
  // A file without a stored password gets none, even when the setting supplies one. Otherwise
  // passwordOf gives the same password that opened the file.
  options.password = file->header().storedPassword.empty() ? "" : passwordOf(arguments);
  for (const Entry& entry : *entries) {
    const auto wide = cmdsql::platform::convertCodePage(
        entry.value, cmdsql::platform::kCodePageUtf8, cmdsql::platform::kCodePageUtf16);
    // The size is in bytes, two for each UTF-16 unit: 510 bytes are 255 units and still fit, 512
    // are 256 and need Memo. One long value decides for the whole column.
    if (wide && wide->size() / 2 > 255) options.valueKind = cmdsql::dictionary::ColumnKind::Memo;
  }
  std::string bytes, error;
  std::size_t failed = records.size();
  if (!cmdsql::dictionary::buildDictionaryFile(records, options, bytes, error, &failed)) {
    complain(path + ": " + error);
    return 1;
  }
  if (!writeFileAtomically(path, bytes, error)) {
    complain(path + ": cannot be written: " + error);
    return 1;
  }
  std::cout << path << ": " << records.size() << (records.size() == 1 ? " entry" : " entries")
            << '\n';
  return std::cout.flush() ? 0 : 1;
}

}  // namespace cmdsql::dict
