// The command dictionary and its Access reader: files written by the dictionary writer, read back
// through the reader, through the component and through mdbtools' own programs.
#include "dictionary/dictionary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "dictionary/access_file.h"
#include "dictionary/access_header.h"
#include "dictionary/command_table.h"
#include "dictionary/dictionary_fixture.h"
#include "dictionary/jet_pages.h"
#include "dictionary/settings.h"
#include "platform/library_location.h"
#include "support/gbk.h"

namespace cmdsql::dictionary {
namespace {

using test::gbk;
using test::Records;
using test::run;
using test::TemporaryDirectory;
using test::writeDictionary;

// Shared sample: an empty value, a value with Chinese text, a key mixing kana and Chinese
// characters, and a value of 151 characters (100 + 1 + 50). The keys differ from each other
// because a query answers with the first record of a key; a repeated key would hide the later
// value. The values hold no tab or line break, so the mdb-export test can compare plain lines.
const Records kChineseRecords = {
    {"数学_绝对值()", "ABS(X)"},
    {"字符串_长度()", "LENGTH(str)"},
    {"日期_加日期()", "DATE_ADD(date,INTERVAL expr unit)"},
    {"转换函数_中文值()", "名称(甲,乙)"},
    {"聚合_空值()", ""},
    {"系统信息_長い名前縗運()", std::string(100, 'x') + "(" + std::string(50, 'y')},
};

// Takes and returns UTF-8, while the component speaks GBK on both sides. A key without a record
// gives "-", which keeps it apart from a record whose value is empty. The record set is closed in
// both cases.
std::string lookUp(const std::string& key) {
  const DictionaryRecordSet recordSet = queryDictionary(gbk(key));
  std::string value = moveToFirstRecord(recordSet) ? readDictionaryColumn(recordSet, 1) : "-";
  closeDictionaryRecordSet(recordSet);
  return test::utf8(value);
}

// The open dictionary belongs to the process, not to the fixture, so it is closed after each test;
// otherwise the next one would start with it open, and RecordSets expects nothing to be open.
// TearDown runs before directory_ is destroyed, so the dictionary is closed before its file is
// removed.
class DictionaryTest : public ::testing::Test {
 protected:
  void TearDown() override { closeDictionary(); }
  TemporaryDirectory directory_;
};

// Toggling the mask on a page of zeros leaves the keystream itself in the page, which is how its
// bytes can be compared directly.
TEST(AccessHeader, MasksWithTheFixedKeystream) {
  const std::array<uint8_t, 16> keystream = {0xb5, 0x6f, 0x03, 0x62, 0x61, 0x08, 0xc2, 0x55,
                                             0xeb, 0xa9, 0x67, 0x72, 0x43, 0x3f, 0x00, 0x9c};
  for (uint8_t version : {kJet3, kJet4}) {
    std::string page(kAccessHeaderBytes, '\0');
    // The version byte must be in place before the mask is toggled, because the length of the
    // masked area depends on it. It lies before 0x18, where the mask begins, so it stays readable
    // in a masked page.
    page[0x14] = static_cast<char>(version);
    toggleHeaderMask(page);
    for (std::size_t i = 0; i < keystream.size(); ++i) {
      EXPECT_EQ(static_cast<uint8_t>(page[0x18 + i]), keystream[i]) << i;
    }
    // Jet 3 masks 126 bytes, later versions 128.
    EXPECT_EQ(page.substr(0x18 + 126) == std::string(2, '\0'), version == kJet3);
    // The mask undoes itself: a second toggle brings the zeros back. withDatabaseKey and
    // withCodePage rely on this when they unmask a header, change a field and mask it again.
    toggleHeaderMask(page);
    EXPECT_EQ(page.substr(0x18), std::string(kAccessHeaderBytes - 0x18, '\0'));
  }
}

TEST(AccessHeader, Jet4PasswordIsMaskedWithTheCreationDate) {
  std::string page(kAccessHeaderBytes, '\0');
  page[0x14] = static_cast<char>(kJet4);
  // The length is given explicitly because the literal holds zero bytes, at which a plain C string
  // would end after the first character.
  const std::string password(
      "5\0"
      "8\0"
      "0\0"
      "9\0"
      "1\0"
      "7\0",
      12);  // UTF-16LE
  // Only the whole days take part in the password's mask; the .75 must still come back from the
  // reader. The number has an exact binary form, so the comparison of doubles below is exact.
  const double created = 45678.75;
  ASSERT_TRUE(writeAccessHeader(page, 936, created, password));

  // The password lies under two masks: the header's and the date's. Taking the header's off a copy
  // leaves the date's to be checked, while page stays masked as readAccessHeader expects it.
  std::string plain = page;
  toggleHeaderMask(plain);
  const uint32_t days = 45678;
  // 45678 is 0xB26E, so the mask repeats the bytes 6E B2 00 00 over the 40 bytes of the field. The
  // first byte is 0x35 ^ 0x6E = 0x5B; from byte 12 on, past the password, the field shows the mask
  // alone: 6E, B2, 00, 00.
  for (std::size_t i = 0; i < 40; ++i) {
    const uint8_t expected = static_cast<uint8_t>(i < password.size() ? password[i] : 0) ^
                             static_cast<uint8_t>(days >> (8 * (i % 4)));
    EXPECT_EQ(static_cast<uint8_t>(plain[0x42 + i]), expected) << i;
  }
  const auto header = readAccessHeader(page);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->version, kJet4);
  EXPECT_EQ(header->codePage, 936);
  EXPECT_EQ(header->creationDate, created);
  EXPECT_EQ(header->storedPassword, password);
}

// The password field holds 20 bytes in Jet 3 and 40 in Jet 4. The Jet 4 case that is too long has
// 42 bytes, not 41, since a UTF-16 unit takes two.
TEST(AccessHeader, PasswordLimitsAndAbsentPassword) {
  struct Case {
    uint8_t version;
    std::size_t passwordBytes;
    bool fits;
  };
  for (const Case& c : {Case{kJet3, 20, true}, Case{kJet3, 21, false}, Case{kJet4, 40, true},
                        Case{kJet4, 42, false}, Case{kJet4, 0, true}}) {
    std::string page(kAccessHeaderBytes, '\0');
    page[0x14] = static_cast<char>(c.version);
    const std::string password(c.passwordBytes, 'a');
    EXPECT_EQ(writeAccessHeader(page, 936, 40000.5, password), c.fits) << c.passwordBytes;
    if (!c.fits) continue;
    const auto header = readAccessHeader(page);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->storedPassword, password);
    // A header without a password accepts whatever is given, so "other" matches in the empty case
    // alone.
    EXPECT_EQ(accessPasswordMatches(*header, "other"), password.empty());
  }
  // Two ways of not being a header: too few bytes, and enough bytes with the wrong content.
  EXPECT_FALSE(readAccessHeader("short"));
  EXPECT_FALSE(readAccessHeader(std::string(kAccessHeaderBytes, 'x')));
}

// Runs each TEST_P once per file version, with the version as the parameter, and keeps the
// directory and the closing of DictionaryTest.
class DictionaryVersionTest : public DictionaryTest,
                              public ::testing::WithParamInterface<uint8_t> {};

// Reads one file at two levels. AccessFile with readCommandTable gives UTF-8 records in the order
// they were written, hence the comparison by index; the component is asked key by key, in GBK.
TEST_P(DictionaryVersionTest, RoundTripThroughTheReaderAndTheComponent) {
  const std::string path = directory_.file("命令库.mdb");
  writeDictionary(path, kChineseRecords, "", GetParam());

  const auto file = AccessFile::open(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->header().version, GetParam());
  const auto records = readCommandTable(*file, {});
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), kChineseRecords.size());
  for (std::size_t i = 0; i < records->size(); ++i) {
    EXPECT_EQ((*records)[i].chineseName, kChineseRecords[i].chineseName);
    EXPECT_EQ((*records)[i].englishName, kChineseRecords[i].englishName);
  }

  // No password is stored in this file, so an arbitrary one opens it.
  ASSERT_TRUE(openDictionary(path, "anything"));
  for (const auto& record : kChineseRecords) {
    const DictionaryRecordSet recordSet = queryDictionary(gbk(record.chineseName));
    // A handle other than 0 says only that a dictionary is open; whether the key has a record is
    // told by moveToFirstRecord.
    ASSERT_NE(recordSet, 0);
    ASSERT_TRUE(moveToFirstRecord(recordSet)) << record.chineseName;
    EXPECT_EQ(readDictionaryColumn(recordSet, 1), gbk(record.englishName));
    closeDictionaryRecordSet(recordSet);
  }
}

TEST_F(DictionaryTest, TextsOfTheFullLengthInJet4AndTheLimitsOfJet3) {
  Records wide;
  std::string chinese;
  // The limit counts characters, not bytes: this text has 255 characters but 765 bytes in UTF-8.
  for (int i = 0; i < 255; ++i) chinese += "字";
  wide.push_back({chinese, chinese});
  const std::string path = directory_.file("long.mdb");
  writeDictionary(path, wide);
  ASSERT_TRUE(openDictionary(path, ""));
  EXPECT_EQ(lookUp(chinese), chinese);

  struct Case {
    uint8_t version;
    Records records;
    const char* error;  // nullptr: written
  };
  // The first two cases pass the limit by one character, in the key and in the value. For Jet 3
  // the length of the whole row counts: laid out as in jet3LongRow, a one-byte key with 240 bytes
  // of value makes 1 + 1 + 240 + 3 + 2 = 247 bytes, while 251 bytes of value make 258, too many
  // for one-byte offsets without jumps. The last text is a four-byte UTF-8 character, which the
  // code page of a Jet 3 file cannot hold.
  const Case cases[] = {
      {kJet4, {{chinese + "字", "v"}}, "text longer than 255 characters"},
      {kJet4, {{"k", std::string(256, 'v')}}, "text longer than 255 characters"},
      {kJet3, {{"k", std::string(240, 'v')}}, nullptr},
      {kJet3, {{"k", std::string(251, 'v')}}, "record too long for a Jet 3 file"},
      {kJet3, {{"k", "\xf0\x9f\x98\x80"}}, "text that cannot be stored"},
  };
  for (const Case& c : cases) {
    dictionary::WriteOptions options;
    options.version = c.version;
    std::string bytes, error;
    EXPECT_EQ(dictionary::buildDictionaryFile(c.records, options, bytes, error),
              c.error == nullptr);
    if (c.error != nullptr) {
      // Only the beginning of the message is compared, so the writer may add details after it.
      EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
  }
}

TEST_P(DictionaryVersionTest, MdbtoolsProgramsReadTheFile) {
  const std::string path = directory_.file("命令库.mdb");
  // The file has a password and the programs below are not given one: the password is kept in the
  // header and does not change how the rows are stored.
  writeDictionary(path, kChineseRecords, "580917", GetParam());
  EXPECT_EQ(run(std::string(MDB_TABLES_PROGRAM) + " -1 '" + path + "'"), "命令表\n");
  std::string expected;
  for (const auto& record : kChineseRecords) {
    expected += record.chineseName + "\t" + record.englishName + "\n";
  }
  // Without header line and quotes, a row is its two values with a tab between. The output is
  // compared unsorted, so the order of the rows counts as well.
  EXPECT_EQ(run(std::string(MDB_EXPORT_PROGRAM) + " -H -Q -d '\t' '" + path + "' 命令表"),
            expected);
  EXPECT_EQ(run(std::string(MDB_VER_PROGRAM) + " '" + path + "'"),
            GetParam() == kJet3 ? "JET3\n" : "JET4\n");
}

TEST_P(DictionaryVersionTest, OpensOnlyWithTheStoredPassword) {
  struct Case {
    const char* stored;
    const char* given;
    bool opens;
  };
  // A file without a password opens with whatever is given. Otherwise the whole password must
  // match: a changed last digit, one digit too many and another letter case are refused.
  const Case cases[] = {
      {"", "580917", true},       {"", "", true},
      {"580917", "580917", true}, {"580917", "580918", false},
      {"580917", "", false},      {"580917", "5809170", false},
      {"密码ab", "密码ab", true}, {"密码ab", "密码AB", false},
  };
  for (const Case& c : cases) {
    // The name depends on the stored password alone, so cases that share one write and open the
    // same path again. Each still has to get its own answer.
    const std::string path = directory_.file(std::string("p-") + c.stored + ".mdb");
    writeDictionary(path, kChineseRecords, c.stored, GetParam());
    EXPECT_EQ(openDictionary(path, c.given), c.opens) << c.stored << " / " << c.given;
    // A refused open also leaves no dictionary from an earlier case open, which shows as a query
    // returning 0.
    EXPECT_EQ(queryDictionary(gbk("数学_绝对值()")) != 0, c.opens);
    // The answer for an already open file is the same: the password is checked at every open.
    EXPECT_EQ(openDictionary(path, c.given), c.opens);
    EXPECT_EQ(openDictionary(path, "no such password"), c.stored[0] == '\0');
  }
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores; hence "Jet3" without a space.
INSTANTIATE_TEST_SUITE_P(Versions, DictionaryVersionTest, ::testing::Values(kJet3, kJet4),
                         [](const auto& info) { return info.param == kJet3 ? "Jet3" : "Jet4"; });

// Sorting takes the order of rows out of a comparison but keeps repeated lines, so a row read
// twice or left out still makes a difference.
std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Binary mode matters, as the tests change bytes at fixed offsets. A file that cannot be opened
// gives an empty string.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that is closed at the end of the statement, so the bytes are in the
// file before the caller opens it.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The file with its pages encoded with a database key, as Access encodes them.
std::string withDatabaseKey(std::string bytes, uint32_t key, std::size_t pageSize) {
  std::string header = bytes.substr(0, kAccessHeaderBytes);
  toggleHeaderMask(header);
  // The key lies at 0x3e, lowest byte first, under the header's mask, so it is written between two
  // toggles. Written without them, it would read back as another key.
  for (int i = 0; i < 4; ++i) header[0x3e + i] = static_cast<char>(key >> (8 * i));
  toggleHeaderMask(header);
  bytes.replace(0, header.size(), header);
  // The decoder serves as the encoder, because applying the same key twice gives the plain pages
  // back. mdb-export reads the result too, so the encoding is not checked against this library
  // alone.
  return jet::decodePages(std::move(bytes), key, pageSize);
}

// The file with the code page of its header changed.
std::string withCodePage(std::string bytes, uint16_t codePage) {
  std::string header = bytes.substr(0, kAccessHeaderBytes);
  toggleHeaderMask(header);
  // Only the label changes, lowest byte first (936 is 0x03A8, stored as A8 03); the texts keep the
  // bytes they were written with. This makes files whose header contradicts their content.
  header[0x3c] = static_cast<char>(codePage & 0xff);
  header[0x3d] = static_cast<char>(codePage >> 8);
  toggleHeaderMask(header);
  return bytes.replace(0, header.size(), header);
}

// Records whose values need every kind of Memo storage when 英文名称 is a Memo column: in the
// row, on one page of long values, over a chain of them.
Records structureRecords(bool memo) {
  Records records;
  for (std::size_t i = 0; i < 30; ++i) {
    // Each value holds a tab and a backslash, and the longest ones a line break, so that the
    // escaping of exported lines is tested along with the storage.
    std::string value = "CONCAT(X,'" + std::to_string(i) + "')\t\\";
    if (memo && i % 7 == 3) value = "CASE X " + std::string(300 + i, 'w') + " END";
    // More than 9000 characters need over two Jet 4 pages and over four Jet 3 pages even at one
    // byte each, which forces a chain.
    if (memo && i % 7 == 5) value = "LEFT(X," + std::string(9000 + i, '9') + ")\r\n";
    // Rows 4, 14 and 24 get 150 Chinese characters, two bytes each in GBK and in UTF-16. Row 24
    // also has the long CASE text, since 24 % 7 is 3, so one value mixes both kinds of text.
    if (memo && i % 10 == 4) {
      for (int n = 0; n < 150; ++n) value += "长";
    }
    records.push_back({"数学_函数" + std::to_string(i) + "()", value});
  }
  return records;
}

// Files with the structures of files that Access wrote and people edited for years, written by
// the dictionary writer: the reader, mdb-export and the records agree on every one, also with
// pages encoded with a database key; the component translates every key.
TEST_P(DictionaryVersionTest, TheReaderAndMdbExportAgreeOnEveryStructure) {
  using dictionary::ColumnKind;
  // One shape of file. moved holds the indexes of records whose rows are stored away from their
  // slot and reached through a pointer; moveCatalogEntry does the same for the table's entry in
  // the catalog.
  struct Structure {
    const char* what;
    ColumnKind key, value;
    std::set<std::size_t> moved;
    bool moveCatalogEntry;
    std::size_t extraColumns;  // Jet 4; Jet 3 files need two thirds of them for a second page
  };
  // With 130 extra columns a Jet 4 table has 132 columns; the Jet 3 file gets 130 * 2 / 3 = 86
  // extra ones, 88 in total.
  const Structure structures[] = {
      {"plain", ColumnKind::Text, ColumnKind::Text, {}, false, 0},
      {"memo values", ColumnKind::Text, ColumnKind::Memo, {}, false, 0},
      {"both memo, moved rows", ColumnKind::Memo, ColumnKind::Memo, {1, 5, 29}, true, 0},
      {"definition on two pages", ColumnKind::Text, ColumnKind::Memo, {0, 2}, true, 130},
  };
  const std::size_t pageSize = GetParam() == kJet3 ? 2048 : 4096;
  for (const Structure& s : structures) {
    for (const char* password : {"", "580917"}) {
      for (uint32_t key : {0u, 0x5a3c96e1u}) {
        SCOPED_TRACE(std::string(s.what) + " password '" + password + "' key " +
                     std::to_string(key));
        const Records written = structureRecords(s.value == ColumnKind::Memo);
        dictionary::WriteOptions options;
        options.version = GetParam();
        options.password = password;
        options.keyKind = s.key;
        options.valueKind = s.value;
        options.movedRecords = s.moved;
        options.moveCatalogEntry = s.moveCatalogEntry;
        options.extraColumns = GetParam() == kJet3 ? s.extraColumns * 2 / 3 : s.extraColumns;
        std::string bytes, error;
        ASSERT_TRUE(dictionary::buildDictionaryFile(written, options, bytes, error)) << error;
        const std::string path = directory_.file("structures.mdb");
        writeBytes(path, withDatabaseKey(bytes, key, pageSize));

        std::string expected;
        for (const auto& record : written) {
          // The extra columns are NULL and export as empty fields, so each adds just its
          // separating tab to the expected line.
          expected += test::exportLine({record.chineseName, record.englishName}) +
                      std::string(options.extraColumns, '\t') + "\n";
        }
        // -e writes tabs, line breaks and backslashes inside a value as escapes, so a row stays on
        // one line and can be sorted. With 2>&1 a complaint of the program lands in the compared
        // text and fails the test.
        const std::string exported = run(std::string(MDB_EXPORT_PROGRAM) +
                                         " -H -d '\t' -Q -e -b strip '" + path + "' 命令表 2>&1");
        EXPECT_EQ(sortedLines(exported), sortedLines(expected)) << "mdb-export";

        const auto file = AccessFile::open(path, &error);
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(file->userTables(), std::vector<std::string>{"命令表"});
        const auto read = file->readTextColumns("命令表", {}, &error);
        ASSERT_TRUE(read) << error;
        ASSERT_EQ(read->names.size(), 2 + options.extraColumns);
        std::string lines;
        for (const auto& row : read->rows) {
          for (std::size_t i = 0; i < row.size(); ++i) {
            // NULL and an empty text must stay apart here; value_or below turns both into the same
            // exported field, so the comparison of lines could not tell them.
            EXPECT_EQ(row[i].has_value(), i < 2) << "the extra columns are NULL";
            lines += (i > 0 ? "\t" : "") + test::exportLine({row[i].value_or("")});
          }
          lines += "\n";
        }
        EXPECT_EQ(sortedLines(lines), sortedLines(expected)) << "the reader";

        ASSERT_TRUE(openDictionary(path, password));
        for (const auto& record : written) {
          EXPECT_EQ(lookUp(record.chineseName), record.englishName);
        }
        // The next round writes another file to the same path. Closing here makes its open start
        // without this dictionary.
        closeDictionary();
      }
    }
  }
}

// Jet 3 files that say 1252 hold GBK when made on Chinese systems: read as GBK unless the
// setting names another code page; a text that does not read makes the open fail.
TEST_F(DictionaryTest, Jet3CodePagesAndTextsThatDoNotConvert) {
  const Records records = {{"数学_绝对值()", "ABS(X)"}, {"字符串_长度()", "LENGTH(str)"}};
  const std::string path = directory_.file("jet3.mdb");
  writeDictionary(path, records, "", kJet3);
  // Kept as the template for the cases below, which change the header's code page and leave the
  // GBK texts alone.
  const std::string gbkFile = readBytes(path);
  struct Case {
    uint16_t headerCodePage;
    const char* setting;  // nullptr: unset
    bool translates;
  };
  // A header that says 936 stands whatever the setting says. With 1252 or 0 in the header the
  // texts are read as GBK unless the setting names another page. An empty setting counts as none,
  // but one that names no usable page does not fall back to GBK.
  const Case cases[] = {
      {936, nullptr, true},  {936, "1252", true},           {1252, nullptr, true},
      {1252, "", true},      {1252, "936", true},           {0, nullptr, true},
      {1252, "1252", false}, {1252, "not a number", false}, {1252, "99999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.headerCodePage) + " / " + (c.setting ? c.setting : "unset"));
    test::ScopedEnvironment setting(kDictionaryCodePageSetting, c.setting);
    writeBytes(path, withCodePage(gbkFile, c.headerCodePage));
    const bool opened = openDictionary(path, "");
    // Reading GBK bytes with another code page may fail at the open or give a key that is not
    // found; both count as not translated. The lookup runs only after a successful open.
    EXPECT_EQ(opened && lookUp("数学_绝对值()") == "ABS(X)", c.translates);
    // Between cases the size of the file stays the same, and sometimes only the setting differs,
    // so the dictionary is closed to have the next case read anew.
    closeDictionary();
  }

  // A GBK lead byte followed by a space, a UTF-16 unit that is half a pair: neither converts.
  std::string broken = gbkFile;
  const std::string key = gbk("字符串_长度()");
  const std::size_t at = broken.find(key);
  ASSERT_NE(at, std::string::npos);
  // Overwrites the second byte of the key's first character. The other record is still whole, yet
  // the open must fail rather than drop the broken one.
  broken[at + 1] = ' ';
  writeBytes(path, broken);
  EXPECT_FALSE(openDictionary(path, ""));

  writeDictionary(path, {{"数学_绝对值()", "ABS(X)"}, {"字符串_长度()", "长(X)"}});
  std::string jet4 = readBytes(path);
  const std::string unit = std::string("\x7f\x95", 2);  // 长 as UTF-16LE
  const std::size_t unitAt = jet4.find(unit);
  ASSERT_NE(unitAt, std::string::npos);
  // The bytes form the unit 0xD801, the first half of a surrogate pair, and the "(" after it is no
  // second half. The replacement has the same length, so nothing else in the file moves.
  jet4.replace(unitAt, 2, std::string("\x01\xd8", 2));
  writeBytes(path, jet4);
  EXPECT_FALSE(openDictionary(path, ""));
}

// Sets access and modification time to whole seconds, so that two writes can be given exactly the
// same stamp whatever the clock says.
void setModified(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(DictionaryTest, AnOpenDictionaryIsReadAgainOnlyWhenTheFileChanged) {
  const std::string path = directory_.file("命令库.mdb");
  writeDictionary(path, {{"数学_绝对值()", "ABS(X)"}});
  setModified(path, 1'000'000'000);
  ASSERT_TRUE(openDictionary(path, ""));
  EXPECT_EQ(lookUp("数学_绝对值()"), "ABS(X)");

  // Same size, same time, same file: the open dictionary stands and the file is not read.
  writeDictionary(path, {{"数学_绝对值()", "ABZ(X)"}});
  // The rewrite truncates the file in place and "ABZ" is as long as "ABS", so with the time set
  // back nothing but the content differs. The lookup below therefore still gives the old value.
  setModified(path, 1'000'000'000);
  ASSERT_TRUE(openDictionary(path, ""));
  EXPECT_EQ(lookUp("数学_绝对值()"), "ABS(X)");

  // Another modification time: read again.
  setModified(path, 1'000'000'001);
  ASSERT_TRUE(openDictionary(path, ""));
  EXPECT_EQ(lookUp("数学_绝对值()"), "ABZ(X)");

  // Another size (another page), same time: read again.
  Records more;
  // 201 records instead of one need more pages, which is what changes the size.
  for (int i = 0; i < 200; ++i) more.push_back({"数学_名" + std::to_string(i) + "()", "F(X)"});
  more.push_back({"数学_绝对值()", "ABS2(X)"});
  writeDictionary(path, more);
  setModified(path, 1'000'000'001);
  ASSERT_TRUE(openDictionary(path, ""));
  EXPECT_EQ(lookUp("数学_绝对值()"), "ABS2(X)");
  EXPECT_EQ(lookUp("数学_名199()"), "F(X)");

  // The file now wants a password that the setting does not give: it no longer opens.
  writeDictionary(path, {{"数学_绝对值()", "ABS(X)"}}, "580917");
  EXPECT_FALSE(openDictionary(path, ""));
  // The failed open must not leave the earlier dictionary answering queries.
  EXPECT_EQ(queryDictionary(gbk("数学_绝对值()")), 0);
}

// Reads four bytes, lowest first: 01 02 00 00 gives 0x0201 = 513. The cast to uint8_t keeps bytes
// from 0x80 up from being sign-extended into the higher ones. The caller must make sure that at +
// 4 lies within the bytes.
uint32_t u32(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The counterpart of u32: it overwrites four existing bytes and does not lengthen the string.
void putU32(std::string& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Where the rows of "命令表" lie in a Jet 4 file of the writer: its data pages, and the slots
// of moved rows on them (the byte where each slot's pointer is).
struct TablePlaces {
  // 0 means not found; the search starts at page 3, so it cannot be a real result.
  uint32_t definition = 0;
  std::vector<uint32_t> dataPages;
  std::vector<std::size_t> movedPointers;
};

TablePlaces placesOf(const std::string& file) {
  constexpr std::size_t kPage = 4096;
  TablePlaces places;
  // Page 2 holds the definition of the catalog, so the search begins after it and stops at the
  // first page whose type byte is 0x02.
  for (std::size_t page = 3; (page + 1) * kPage <= file.size() && !places.definition; ++page) {
    if (file[page * kPage] == 0x02) places.definition = static_cast<uint32_t>(page);
  }
  for (std::size_t page = 3; (page + 1) * kPage <= file.size(); ++page) {
    const std::size_t at = page * kPage;
    // A data page has type 0x01 and names the definition page of its table at offset 4, which
    // keeps the pages of other tables out.
    if (file[at] != 0x01 || u32(file, at + 4) != places.definition) continue;
    places.dataPages.push_back(static_cast<uint32_t>(page));
    // The number of rows is a 16-bit value at offset 12, followed from offset 14 by a two-byte
    // slot per row. u32 reads four bytes, so the upper half is masked off.
    const std::size_t rows = u32(file, at + 12) & 0xffff;
    for (std::size_t row = 0; row < rows; ++row) {
      const uint32_t offset = u32(file, at + 14 + 2 * row) & 0xffff;
      // The two top bits of a slot are flags and the low 13 bits give the place on the page. A
      // slot of 0x4F00 marks a moved row whose pointer lies 0xF00 bytes into the page.
      if ((offset & 0xc000) == 0x4000) places.movedPointers.push_back(at + (offset & 0x1fff));
    }
  }
  return places;
}

// Damage that a reader could read past by guessing is refused instead; pages that name the
// table but are not among its pages are not read.
TEST_F(DictionaryTest, DamagedStructuresAreRefusedAndStalePagesIgnored) {
  Records records;
  for (int i = 0; i < 40; ++i) records.push_back({"数学_名" + std::to_string(i) + "()", "F(X)"});
  dictionary::WriteOptions options;
  options.movedRecords = {3, 7};
  std::string good, error;
  ASSERT_TRUE(dictionary::buildDictionaryFile(records, options, good, error)) << error;
  const TablePlaces places = placesOf(good);
  // The damage below is written at these places. If the search had missed one, the cases would
  // change other bytes or index past the vector.
  ASSERT_NE(places.definition, 0u);
  ASSERT_GE(places.dataPages.size(), 2u);
  ASSERT_EQ(places.movedPointers.size(), 2u);
  const std::size_t page = 4096;

  // A copy of a data page after the last page: it names the table, the usage map does not list it.
  std::string stale = good + good.substr(places.dataPages.front() * page, page);
  const auto file = AccessFile::fromBytes(stale, &error);
  ASSERT_TRUE(file) << error;
  const auto rows = file->readTextColumns("命令表", {}, &error);
  ASSERT_TRUE(rows) << error;
  EXPECT_EQ(rows->rows.size(), records.size()) << "a stale page was read";

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  // Whole pages remain, so the length alone does not give the cut away as a part page would.
  cases.push_back({"the last data page cut off", good.substr(0, good.size() - page)});
  std::string circle = good;
  // Both slots now lead to the row of record 7: read without a check, it would appear twice and
  // record 3 would be missing, while the number of rows stayed right.
  putU32(circle, places.movedPointers[0], u32(circle, places.movedPointers[1]));
  cases.push_back({"two pointers to one row", circle});
  circle = good;
  // A pointer holds the page number in its upper three bytes and the row number in the lowest, so
  // page 5, row 0 is 0x500.
  const uint32_t self = places.dataPages.front() << 8;  // row 0 of the first page, not moved
  putU32(circle, places.movedPointers[0], self);
  cases.push_back({"a pointer to a row that was not moved", circle});
  circle = good;
  // Offset 4 of a definition page names the page where the definition goes on; here it names
  // itself, and a reader that just followed it would not come to an end.
  putU32(circle, places.definition * page + 4, places.definition);
  cases.push_back({"a definition that goes on in a circle", circle});
  std::string outside = good;
  // Page 0x7fffff would start about 32 GB into the file.
  putU32(outside, places.movedPointers[0], 0x7fffff00);
  cases.push_back({"a pointer beyond the file", outside});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto damaged = AccessFile::fromBytes(c.bytes, &error);
    // The refusal may come when the file is opened or when the table is read; either is enough.
    // The component must refuse the same bytes.
    EXPECT_FALSE(damaged && damaged->readTextColumns("命令表", {}, &error)) << "read anyway";
    writeBytes(directory_.file("damaged.mdb"), c.bytes);
    EXPECT_FALSE(openDictionary(directory_.file("damaged.mdb"), ""));
  }
}

// A Jet 3 row of two Text columns longer than 256 bytes: its one-byte offsets need a table of
// jumps, whose last entry is a dummy when the data ends before the last 256-byte step.
std::string jet3LongRow(const std::string& key, const std::string& value) {
  // Starts of the key and the value and the end of the data; byte 0 holds the number of columns.
  // Lengths 100 and 152 give 1, 101 and 253.
  const std::vector<std::size_t> offsets = {1, 1 + key.size(), 1 + key.size() + value.size()};
  const std::size_t withoutJumps = offsets.back() + offsets.size() + 2;  // count and null mask
  // The jump table adds to the length it depends on, so the count is repeated until it settles.
  // Lengths 100 + 152 give 258 bytes without jumps, 257 / 256 = 1 jump, and 258 / 256 still 1: a
  // row of 259 bytes. Lengths 255 + 255 give 516 bytes and 2 jumps.
  std::size_t jumps = 0;
  while ((withoutJumps + jumps - 1) / 256 != jumps) jumps = (withoutJumps + jumps - 1) / 256;
  std::string row(withoutJumps + jumps, '\0');
  row[0] = 2;
  row.replace(1, key.size(), key);
  row.replace(offsets[1], value.size(), value);
  const std::size_t last = row.size() - 1;
  row[last] = 0x03;  // both columns hold a value
  row[last - 1] = 2;
  for (std::size_t k = 0; k < jumps; ++k) {
    // A dummy names the last offset here (Access writes 0xFF): a reader that counted it would
    // misplace that offset.
    auto entry = static_cast<char>(offsets.size() - 1);
    // Entry k names the first offset that is at least 256 * (k + 1); going downwards lets the
    // lowest index win. For offsets 1, 256 and 511, entry 0 is 1, and entry 1 finds nothing from
    // 512 up and stays the dummy 2.
    for (std::size_t i = offsets.size(); i-- > 0;) {
      if (offsets[i] >= 256 * (k + 1)) entry = static_cast<char>(i);
    }
    row[last - 2 - k] = entry;
  }
  // The row is read from its end: null mask, number of variable columns, jumps, then the offsets
  // backwards. For the row of 259 bytes they take 255, 254 and 253, right behind the data. Only
  // the low byte is stored: 300 becomes 44, and the jump tells the reader to add 256.
  const std::size_t first = last - 2 - jumps;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    row[first - i] = static_cast<char>(offsets[i] & 0xff);
  }
  return row;
}

TEST_F(DictionaryTest, Jet3RowsOverTwoHundredFiftySixBytes) {
  constexpr std::size_t kPage = 2048;
  // The writer refuses rows this long for Jet 3, so a file with one short row serves as the frame,
  // and the long row is put into its data page by hand.
  writeDictionary(directory_.file("short.mdb"), {{"k", "v"}}, "", kJet3);
  const std::string written = readBytes(directory_.file("short.mdb"));
  // definition is a page number, to be compared with the owner named in a data page, while data is
  // a byte offset into the file. A data page counts only once the definition has been found before
  // it.
  std::size_t definition = 0, data = 0;
  for (std::size_t page = 3; (page + 1) * kPage <= written.size(); ++page) {
    if (!definition && written[page * kPage] == 0x02) definition = page;
    if (definition && written[page * kPage] == 0x01 &&
        u32(written, page * kPage + 4) == definition) {
      data = page * kPage;
    }
  }
  ASSERT_NE(data, 0u);
  // Jet 3 keeps the row count at offset 8 and the slots from offset 10, four bytes earlier than
  // the Jet 4 pages that placesOf reads.
  ASSERT_EQ(u32(written, data + 8) & 0xffff, 1u) << "one row";
  struct Case {
    std::size_t keyLength, valueLength;  // the data ends at 1 + both
  };
  // The data ends at 253, 300 and 511: one jump that is a dummy, one that is real, and a real one
  // followed by a dummy.
  for (const Case& c : {Case{100, 152}, Case{100, 199}, Case{255, 255}}) {
    SCOPED_TRACE(std::to_string(c.keyLength) + " + " + std::to_string(c.valueLength));
    const std::string key(c.keyLength, 'k');
    std::string value;
    for (std::size_t i = 0; i < c.valueLength; ++i) value += static_cast<char>('a' + i % 26);
    const std::string row = jet3LongRow(key, value);
    std::string file = written;
    // Rows fill a page from its end. A row of 259 bytes starts at 2048 - 259 = 1789 = 0x6FD, and
    // the slot gets FD 06.
    file.replace(data + kPage - row.size(), row.size(), row);
    file[data + 10] = static_cast<char>((kPage - row.size()) & 0xff);
    file[data + 11] = static_cast<char>((kPage - row.size()) >> 8);
    const std::string path = directory_.file("long.mdb");
    writeBytes(path, file);

    // mdb-export reads the handmade row first, which shows that its layout is valid for a reader
    // other than this one.
    EXPECT_EQ(run(std::string(MDB_EXPORT_PROGRAM) + " -H -d '\t' -Q '" + path + "' 命令表"),
              key + "\t" + value + "\n")
        << "mdb-export";
    std::string error;
    const auto read = AccessFile::fromBytes(file, &error);
    ASSERT_TRUE(read) << error;
    const auto rows = read->readTextColumns("命令表", {}, &error);
    ASSERT_TRUE(rows) << error;
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(rows->rows[0], (std::vector<AccessValue>{key, value}));
  }
}

TEST_F(DictionaryTest, FilesThatDoNotOpen) {
  const std::string good = directory_.file("good.mdb");
  writeDictionary(good, kChineseRecords);
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The formats of Access 2007 and later say so in the header.
  std::string accdb = bytes;
  // The replacement is as long as the 15 characters of the name it covers, so the header fields
  // behind it stay in place. Name and version both matter: version 2 under the Jet name gets
  // another message, as the last case shows.
  accdb.replace(4, 15, "Standard ACE DB");
  accdb[0x14] = 2;
  std::string newerJet = bytes;
  newerJet[0x14] = 2;
  struct Case {
    const char* name;
    std::string content;
    const char* error;
  };
  const Case cases[] = {
      {"empty.mdb", "", "not an Access database file"},
      {"text.mdb", std::string(8192, 'x'), "not an Access database file"},
      {"header-only.mdb", bytes.substr(0, 4096), "damaged: not whole pages, or too few"},
      {"no-catalog.mdb", bytes.substr(0, 4096 * 2), "damaged: not whole pages, or too few"},
      {"part-page.mdb", bytes.substr(0, bytes.size() - 1), "damaged: not whole pages, or too few"},
      {"new.accdb", accdb, "an Access 2007 or later file (.accdb)"},
      {"version2.mdb", newerJet, "an Access format (version 2) this reader does not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = directory_.file(c.name);
    std::ofstream(path, std::ios::binary) << c.content;
    std::string error;
    EXPECT_FALSE(AccessFile::open(path, &error));
    EXPECT_TRUE(error.starts_with(c.error)) << error;
    // The good file is opened first so that there is a dictionary for the failing open to close.
    ASSERT_TRUE(openDictionary(good, ""));
    EXPECT_FALSE(openDictionary(path, ""));
    EXPECT_EQ(queryDictionary(gbk("数学_绝对值()")), 0) << "a failed open closes the dictionary";
  }
  EXPECT_FALSE(openDictionary(directory_.file("missing.mdb"), ""));
  EXPECT_FALSE(openDictionary(directory_.path().string(), ""));
}

// Why an open failed names the file and the reason, as GBK text, and is given again at once
// without reading the file while it stays as it was.
TEST_F(DictionaryTest, AFailedOpenSaysWhyAndIsNotRepeatedUntilTheFileChanges) {
  const std::string good = directory_.file("好.mdb");
  writeDictionary(good, kChineseRecords, "580917");
  const std::string empty = directory_.file("empty-table.mdb");
  // The file itself is well formed and reads without error, but a command table without rows
  // counts as a failed open.
  writeDictionary(empty, {});
  const std::string zeroed = directory_.file("zeroed.mdb");
  {
    std::string bytes = readBytes(good);
    // The last page is the command table's data page.
    std::fill(bytes.end() - 4096, bytes.end(), '\0');
    writeBytes(zeroed, bytes);
  }
  const std::string text = directory_.file("text.mdb");
  writeBytes(text, std::string(8192, 'x'));
  const struct {
    std::string path;
    const char* password;
    const char* reason;
  } cases[] = {
      {directory_.file("missing.mdb"), "", "no such file"},
      {directory_.path().string(), "", "a folder, not a file"},
      {good, "wrong", "wrong password"},
      {good, "", "the file is protected with a password and none is set"},
      {text, "", "not an Access database file"},
      {zeroed, "580917", "is not a data page of that table"},
      {empty, "", "the command table has no rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.reason);
    ASSERT_TRUE(openDictionary(good, "580917"));
    // A successful open clears the reason, so the text checked below comes from this case and not
    // from the one before.
    EXPECT_EQ(dictionaryOpenFailure(), "");
    EXPECT_FALSE(openDictionary(c.path, c.password));
    const std::string reason = test::utf8(dictionaryOpenFailure());
    EXPECT_TRUE(reason.starts_with(c.path + ": ")) << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(queryDictionary(gbk("数学_绝对值()")), 0) << "a failed open closes the dictionary";
    // The second attempt must fail with exactly the same text, although the component remembers
    // the failure instead of finding it again.
    EXPECT_FALSE(openDictionary(c.path, c.password)) << "asked again";
    EXPECT_EQ(test::utf8(dictionaryOpenFailure()), reason);
  }

  // A large file that is not a dictionary: its first page decides, and the next open reads
  // nothing until the file changes.  /proc/self/io counts the bytes this process read.
  auto bytesRead = [] {
    std::ifstream in("/proc/self/io");
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("rchar: ")) return std::stoull(line.substr(7));
    }
    return 0ull;
  };
  const std::string large = directory_.file("large.mdb");
  writeBytes(large, "not a dictionary");
  // The file is extended without writing data, so it takes hardly any disk space, while reading it
  // whole would show clearly in the count.
  ASSERT_EQ(truncate(large.c_str(), 3LL << 30), 0);  // 3 GB, sparse
  const auto before = bytesRead();
  EXPECT_FALSE(openDictionary(large, ""));
  const auto afterFirst = bytesRead();
  // One page of 4096 bytes may be read. The other 1024 leave room for the counter itself, since
  // reading /proc/self/io is counted too.
  EXPECT_LE(afterFirst - before, 4096u + 1024u);
  EXPECT_FALSE(openDictionary(large, ""));
  EXPECT_FALSE(openDictionary(large, ""));
  EXPECT_LE(bytesRead() - afterFirst, 1024u) << "a failed open is not repeated";
  EXPECT_NE(test::utf8(dictionaryOpenFailure()).find("not an Access database file"),
            std::string::npos);
  // Once the file changes it is read again: here it becomes a dictionary.
  writeBytes(large, readBytes(good));
  // The new content has another size than 3 GB, so the remembered failure no longer applies.
  EXPECT_TRUE(openDictionary(large, "580917"));
  EXPECT_EQ(lookUp("数学_绝对值()"), "ABS(X)");
  EXPECT_EQ(dictionaryOpenFailure(), "");
}

TEST_F(DictionaryTest, RecordSets) {
  const std::string path = directory_.file("d.mdb");
  writeDictionary(path, {{"数学_绝对值()", "ABS(X)"}, {"数学_绝对值()", "SECOND(X)"}});
  EXPECT_EQ(queryDictionary(gbk("数学_绝对值()")), 0) << "nothing open yet";
  ASSERT_TRUE(openDictionary(path, ""));

  const DictionaryRecordSet found = queryDictionary(gbk("数学_绝对值()"));
  const DictionaryRecordSet missing = queryDictionary(gbk("数学_无此名()"));
  ASSERT_NE(found, 0);
  // A key without a record still gets a handle of its own; its absence shows only at
  // moveToFirstRecord.
  ASSERT_NE(missing, 0);
  EXPECT_NE(found, missing);
  EXPECT_EQ(readDictionaryColumn(found, 1), "") << "before the first record";
  EXPECT_TRUE(moveToFirstRecord(found));
  EXPECT_EQ(readDictionaryColumn(found, 1), "ABS(X)") << "the first record of a key counts";
  // Only column 1, the translation, can be read; other column numbers give an empty text rather
  // than an error.
  EXPECT_EQ(readDictionaryColumn(found, 2), "");
  EXPECT_EQ(readDictionaryColumn(found, 0), "");
  EXPECT_FALSE(moveToFirstRecord(missing));
  EXPECT_EQ(readDictionaryColumn(missing, 1), "");
  closeDictionaryRecordSet(found);
  // Closing 0 is allowed, so callers need not check the result of a failed query first. A closed
  // handle then behaves like one without records.
  closeDictionaryRecordSet(0);
  EXPECT_FALSE(moveToFirstRecord(found));
  EXPECT_EQ(readDictionaryColumn(found, 1), "");
  // The key is a value: text that would mean something inside a query is only a key.
  EXPECT_FALSE(moveToFirstRecord(queryDictionary(gbk("数学_绝对值()' or '1'='1"))));
  // The whole key must match: without its "()" the name is not found.
  EXPECT_FALSE(moveToFirstRecord(queryDictionary(gbk("数学_绝对值"))));
}

TEST_F(DictionaryTest, TextsComeOutRightWhateverTheIconvSettingsOfTheHost) {
  const std::string path = directory_.file("d.mdb");
  writeDictionary(path, kChineseRecords);
  // MDBICONV tells mdbtools which character set to convert texts to. It is set before the open, so
  // a reader that followed it would return other bytes than GBK.
  test::ScopedEnvironment charset("MDBICONV", "UTF-16LE");
  ASSERT_TRUE(openDictionary(path, ""));
  EXPECT_EQ(lookUp("转换函数_中文值()"), "名称(甲,乙)");
}

TEST(DictionarySettings, PasswordAndFile) {
  {
    // The built-in password applies only when the setting is absent. A setting that is present but
    // empty means no password, so the two must not be treated alike.
    test::ScopedEnvironment unset(kDictionaryPasswordSetting, nullptr);
    EXPECT_EQ(dictionaryPassword(), "580917");
  }
  {
    test::ScopedEnvironment set(kDictionaryPasswordSetting, "");
    EXPECT_EQ(dictionaryPassword(), "");
  }
  {
    test::ScopedEnvironment set(kDictionaryPasswordSetting, "其他");
    EXPECT_EQ(dictionaryPassword(), "其他");
  }

  TemporaryDirectory directory;
  // The search for the file begins in the current directory, so the test moves into an empty one.
  // It moves back before that directory is removed, because the current directory is shared by the
  // whole process.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  {
    test::ScopedEnvironment set(kDictionaryFileSetting, "/some/where.mdb");
    EXPECT_EQ(dictionaryFilePath(), "/some/where.mdb");
  }
  test::ScopedEnvironment unset(kDictionaryFileSetting, nullptr);
  const std::string beside = libraryDirectory() + "/命令库.mdb";
  EXPECT_EQ(dictionaryFilePath(), beside) << "none in the current directory";
  std::ofstream("命令库.mdb") << "x";
  // A file in the current directory comes before the one beside the library and is returned as a
  // relative name.
  EXPECT_EQ(dictionaryFilePath(), "命令库.mdb");
  std::filesystem::current_path(previous);

  // The test program carries the code itself, so the library's directory is the program's.
  EXPECT_EQ(libraryDirectory(), std::filesystem::canonical("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace cmdsql::dictionary
