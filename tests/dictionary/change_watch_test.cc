// Noticing a changed dictionary file without looking at it on every open: the watch on its folder,
// and the component re-reading the file at the next open after each way a file gets changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dictionary/dictionary.h"
#include "dictionary/dictionary_fixture.h"
#include "platform/file_watch.h"
#include "support/gbk.h"

namespace cmdsql::dictionary {
namespace {

using platform::FileWatch;
using platform::watchFile;

using test::Records;
using test::TemporaryDirectory;
using test::writeDictionary;

std::string lookUp(const std::string& key) {
  const DictionaryRecordSet recordSet = queryDictionary(test::gbk(key));
  std::string value = moveToFirstRecord(recordSet) ? readDictionaryColumn(recordSet, 1) : "-";
  closeDictionaryRecordSet(recordSet);
  return test::utf8(value);
}

// A dictionary of another size than the one-record files, so that its stamp differs even where
// the file system's clock does not move between two writes.
Records largerDictionary(const std::string& value) {
  Records records;
  for (int i = 0; i < 200; ++i) records.push_back({"数学_名" + std::to_string(i) + "()", "F(X)"});
  records.push_back({"数学_绝对值()", value});
  return records;
}

TEST(FileWatch, SaysWhenTheFileMayHaveChangedAndOnlyThen) {
  TemporaryDirectory directory;
  const std::string path = directory.file("命令库.mdb");
  std::ofstream(path) << "one";
  const std::unique_ptr<FileWatch> watch = watchFile(path);
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(watch->fileMayHaveChanged()) << "nothing happened yet";

  std::ofstream(directory.file("other.mdb")) << "x";
  EXPECT_FALSE(watch->fileMayHaveChanged()) << "another file of the folder";

  std::ofstream(path, std::ios::app) << "two";
  EXPECT_TRUE(watch->fileMayHaveChanged()) << "written";
  EXPECT_FALSE(watch->fileMayHaveChanged()) << "said once";

  std::filesystem::rename(directory.file("other.mdb"), path);
  EXPECT_TRUE(watch->fileMayHaveChanged()) << "renamed over";
  std::filesystem::remove(path);
  EXPECT_TRUE(watch->fileMayHaveChanged()) << "deleted";
  EXPECT_FALSE(watch->fileMayHaveChanged());
  std::ofstream(path) << "three";
  EXPECT_TRUE(watch->fileMayHaveChanged()) << "created";

  // Once its folder is gone the watch can tell nothing, so the file must be looked at.
  std::filesystem::remove_all(directory.path());
  EXPECT_TRUE(watch->fileMayHaveChanged());
  EXPECT_TRUE(watch->fileMayHaveChanged());
  std::filesystem::create_directory(directory.path());
}

TEST(FileWatch, NeedsTheFilesFolder) {
  TemporaryDirectory directory;
  EXPECT_NE(watchFile(directory.file("not-yet.mdb")), nullptr) << "the file itself may be missing";
  EXPECT_EQ(watchFile(directory.file("no-folder/命令库.mdb")), nullptr);
}

class DictionaryChange : public ::testing::Test {
 protected:
  void TearDown() override { closeDictionary(); }
  TemporaryDirectory directory_;
};

// Each way a dictionary gets changed between two opens is noticed at the second one.
TEST_F(DictionaryChange, IsNoticedAtTheNextOpen) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path, const std::string& spare, const Records& records);
  };
  const Case cases[] = {
      {"written in place", [](const std::string& path, const std::string&,
                              const Records& records) { writeDictionary(path, records); }},
      {"replaced by a rename",
       [](const std::string& path, const std::string& spare, const Records& records) {
         writeDictionary(spare, records);
         std::filesystem::rename(spare, path);
       }},
      {"deleted and created again",
       [](const std::string& path, const std::string&, const Records& records) {
         std::filesystem::remove(path);
         writeDictionary(path, records);
       }},
  };
  const std::string path = directory_.file("命令库.mdb");
  const std::string spare = directory_.file("new.mdb");
  for (const Case& c : cases) {
    writeDictionary(path, {{"数学_绝对值()", "ABS(X)"}});
    ASSERT_TRUE(openDictionary(path, "")) << c.name;
    ASSERT_TRUE(openDictionary(path, "")) << c.name;
    EXPECT_EQ(lookUp("数学_绝对值()"), "ABS(X)") << c.name;
    c.change(path, spare, largerDictionary(std::string("ABS2(X) ") + c.name));
    ASSERT_TRUE(openDictionary(path, "")) << c.name;
    EXPECT_EQ(lookUp("数学_绝对值()"), std::string("ABS2(X) ") + c.name);
    EXPECT_EQ(lookUp("数学_名199()"), "F(X)") << c.name;
  }
}

TEST_F(DictionaryChange, ADeletedFileNoLongerOpens) {
  const std::string path = directory_.file("命令库.mdb");
  writeDictionary(path, {{"数学_绝对值()", "ABS(X)"}});
  ASSERT_TRUE(openDictionary(path, ""));
  std::filesystem::remove(path);
  EXPECT_FALSE(openDictionary(path, ""));
  EXPECT_EQ(queryDictionary(test::gbk("数学_绝对值()")), 0);
}

}  // namespace
}  // namespace cmdsql::dictionary
