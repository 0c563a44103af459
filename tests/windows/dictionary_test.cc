// The command dictionary on Windows: Access files read by the library's own page reader, Jet 4
// and Jet 3, with and without a password, found by the setting or under their own name.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/access_header.h"
#include "dictionary/dictionary.h"
#include "dictionary/settings.h"
#include "support/gbk.h"
#include "support/library.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

const std::string kFolder = "dictionaries\\";

std::wstring wide(const std::string& utf8Text) {
  std::wstring text(utf8Text.size(), L'\0');
  text.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), static_cast<int>(utf8Text.size()),
                          text.data(), static_cast<int>(text.size()))));
  return text;
}

// Sets an environment variable of the process to a UTF-8 value (null: unset) for the life of the
// object, as a host would with SetEnvironmentVariableW.
class ScopedSetting {
 public:
  ScopedSetting(const char* name, const char* utf8Value) : name_(wide(name)) {
    wchar_t old[1024];
    const DWORD length = GetEnvironmentVariableW(name_.c_str(), old, 1024);
    hadOld_ = length > 0 && length < 1024;
    if (hadOld_) old_.assign(old, length);
    SetEnvironmentVariableW(name_.c_str(), utf8Value ? wide(utf8Value).c_str() : nullptr);
  }
  ~ScopedSetting() { SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }

 private:
  std::wstring name_;
  std::wstring old_;
  bool hadOld_ = false;
};

struct FileCase {
  const char* file;
  const char* password;
  bool opens;
};

// The component itself: open, query, first record, read, close.
TEST(WindowsDictionary, OpensTheFilesItShouldAndAnswersLookups) {
  const FileCase cases[] = {
      {"sample.mdb", "580917", true},
      {"sample.mdb", "580918", false},
      {"sample.mdb", "", false},
      {"sample-jet3.mdb", "580917", true},
      {"sample-jet3.mdb", "58091", false},
      {"open.mdb", "anything", true},
      {"open.mdb", "", true},
      {"missing.mdb", "580917", false},
      {"密码.mdb", "密码", true},
      {"密码.mdb", "580917", false},
      {"..\\cmdsql.dll", "580917", false},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " with password '" + c.password + "'");
    ASSERT_EQ(dictionary::openDictionary(kFolder + c.file, c.password), c.opens);
    if (!c.opens) {
      EXPECT_EQ(dictionary::queryDictionary(gbk("数学_绝对值()")), 0);
      continue;
    }
    const struct {
      const char* key;
      const char* value;  // null: not in the dictionary
    } lookups[] = {{"数学_绝对值()", "ABS(X)"},
                   {"字符串_长度()", "LENGTH(str)"},
                   {"数学_绝对值", nullptr},
                   {"无此函数()", nullptr}};
    for (const auto& lookup : lookups) {
      SCOPED_TRACE(lookup.key);
      const dictionary::DictionaryRecordSet set = dictionary::queryDictionary(gbk(lookup.key));
      ASSERT_NE(set, 0);
      EXPECT_EQ(dictionary::moveToFirstRecord(set), lookup.value != nullptr);
      EXPECT_EQ(dictionary::readDictionaryColumn(set, 1), lookup.value ? lookup.value : "");
      dictionary::closeDictionaryRecordSet(set);
    }
  }
  dictionary::closeDictionary();
}

// Files with the structures of files that Access wrote and people edited (moved rows in the
// catalog and the table, a definition over two pages, Memo values in the row, on a page of long
// values and in chains): every entry reads back whole.
TEST(WindowsDictionary, ReadsEveryEntryOfFilesWithTheStructuresOfEditedFiles) {
  std::ifstream in(kFolder + "structured.tsv", std::ios::binary);
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    entries.emplace_back(gbk(line.substr(0, tab)), gbk(line.substr(tab + 1)));
  }
  ASSERT_GT(entries.size(), 100u);
  for (const char* file : {"structured.mdb", "structured-jet3.mdb"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(dictionary::openDictionary(kFolder + file, dictionary::dictionaryPassword()));
    for (const auto& [key, value] : entries) {
      const dictionary::DictionaryRecordSet set = dictionary::queryDictionary(key);
      ASSERT_NE(set, 0);
      EXPECT_TRUE(dictionary::moveToFirstRecord(set)) << utf8(key);
      EXPECT_EQ(dictionary::readDictionaryColumn(set, 1), value) << utf8(key);
      dictionary::closeDictionaryRecordSet(set);
    }
    dictionary::closeDictionary();
  }
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a changed copy of open.mdb (a Jet 4 file of 4096-byte pages, whose writer stores
// "ABS(X)" compressed: FF FE, then one byte per character) gives: whether it opens, and the
// 英文名称 of 数学_绝对值() when it holds the key.
struct Outcome {
  bool opens = false;
  std::optional<std::string> absoluteValue;
  bool operator==(const Outcome&) const = default;
};

Outcome readChanged(const std::string& bytes) {
  const std::string path = kFolder + "changed.mdb";
  writeFile(path, bytes);
  Outcome outcome;
  outcome.opens = dictionary::openDictionary(path, "");
  if (outcome.opens) {
    const dictionary::DictionaryRecordSet set = dictionary::queryDictionary(gbk("数学_绝对值()"));
    if (dictionary::moveToFirstRecord(set))
      outcome.absoluteValue = dictionary::readDictionaryColumn(set, 1);
    dictionary::closeDictionaryRecordSet(set);
  }
  dictionary::closeDictionary();
  DeleteFileA(path.c_str());
  return outcome;
}

constexpr std::size_t kPage = 4096;
const std::string kStoredAbs(
    "\xff\xfe"
    "ABS(X)",
    8);

unsigned u16(const std::string& bytes, std::size_t offset) {
  return static_cast<unsigned>(static_cast<uint8_t>(bytes[offset]) |
                               static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

// ORs `flag` into the high byte of the row table entry of the row that holds byte `at` (the row
// count at 0x0c, then one 16-bit offset per row, rows stored from the end of the page backwards).
bool flagRowHolding(std::string& bytes, std::size_t at, char flag) {
  const std::size_t page = at / kPage * kPage;
  for (unsigned row = 0, end = kPage; row < u16(bytes, page + 0x0c); ++row) {
    const std::size_t entry = page + 0x0e + 2 * row;
    const unsigned start = u16(bytes, entry) & 0x1fff;
    if (page + start <= at && at < page + end) {
      bytes[entry + 1] = static_cast<char>(bytes[entry + 1] | flag);
      return true;
    }
    end = start;
  }
  return false;
}

TEST(WindowsDictionary, ReadsOrRefusesChangedFiles) {
  const std::string original = fileBytes(kFolder + "open.mdb");
  const std::size_t abs = original.find(kStoredAbs);
  ASSERT_NE(abs, std::string::npos);
  const struct {
    const char* what;
    std::function<bool(std::string&)> change;
    Outcome expected;
  } cases[] = {
      {"unchanged", [](std::string&) { return true; }, {true, "ABS(X)"}},
      {"a text switching between one and two bytes a character",
       [&](std::string& bytes) {
         // "AB" one byte each, a zero switching to two bytes ("S"), a zero switching back.
         bytes.replace(abs, kStoredAbs.size(),
                       std::string("\xff\xfe"
                                   "AB\0S\0\0",
                                   8));
         return true;
       },
       {true, "ABS"}},
      // The table's definition still counts the row: the rows do not add up.
      {"a row marked as moved there with no pointer to it",
       [&](std::string& bytes) { return flagRowHolding(bytes, abs, '\x80'); },
       {false, {}}},
      {"a row moved to another page",
       [&](std::string& bytes) { return flagRowHolding(bytes, abs, '\x40'); },
       {false, {}}},
      {"encrypted pages",
       [](std::string& bytes) {
         std::string header = bytes.substr(0, dictionary::kAccessHeaderBytes);
         dictionary::toggleHeaderMask(header);
         header[0x3e] = 1;  // the database key
         dictionary::toggleHeaderMask(header);
         bytes.replace(0, header.size(), header);
         return true;
       },
       {false, {}}},
      {"table definitions continued on a second page",
       [](std::string& bytes) {
         for (std::size_t page = 3 * kPage; page < bytes.size(); page += kPage) {
           if (bytes[page] == '\x02') bytes[page + 4] = 1;
         }
         return true;
       },
       {false, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = original;
    ASSERT_TRUE(c.change(bytes));
    EXPECT_EQ(readChanged(bytes), c.expected);
  }
}

class TranslationThroughTheExports : public testing::Test {
 protected:
  static void SetUpTestSuite() { school = new School("windows_dictionary"); }
  static void TearDownTestSuite() { delete school; }

  std::string read(const std::string& utf8Command) {
    return utf8(lib.read(gbk(utf8Command).c_str(), school->connection()));
  }

  static School* school;
  Library lib;
};
School* TranslationThroughTheExports::school = nullptr;

TEST_F(TranslationThroughTheExports, EveryFileKindTranslatesTheSameWay) {
  const std::string command = "{&R&select 数学_绝对值(-5) + 字符串_长度('abc')}";
  const FileCase cases[] = {{"sample.mdb", nullptr, true},
                            {"sample-jet3.mdb", nullptr, true},
                            {"open.mdb", nullptr, true},
                            {"密码.mdb", "密码", true},
                            {"..\\命令库.mdb", nullptr, true},
                            {"structured.mdb", nullptr, true},
                            {"structured-jet3.mdb", nullptr, true},
                            {"sample.mdb", "wrong", false},
                            {"missing.mdb", nullptr, false}};
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = kFolder + c.file;
    ScopedSetting file(dictionary::kDictionaryFileSetting, path.c_str());
    ScopedSetting password(dictionary::kDictionaryPasswordSetting, c.password);
    EXPECT_EQ(read(command), c.opens ? "8" : "");
  }
}

// Without the setting the dictionary is "命令库.mdb" in the current folder, or
// else beside the DLL.
TEST_F(TranslationThroughTheExports, FindsTheDictionaryByItsOwnNameWithoutASetting) {
  ScopedSetting file(dictionary::kDictionaryFileSetting, nullptr);
  ScopedSetting password(dictionary::kDictionaryPasswordSetting, nullptr);
  const std::string command = "{&R&select 数学_绝对值(-5)}";
  EXPECT_EQ(read(command), "5");
  ASSERT_TRUE(SetCurrentDirectoryA("dictionaries"));
  EXPECT_EQ(read(command), "5") << "beside the DLL";
  ASSERT_TRUE(SetCurrentDirectoryA(".."));
}

}  // namespace
}  // namespace cmdsql::test
