// Noticing a changed dictionary file on Windows: the watch of its folder's changes, and the
// component reading the file again at the next open after each way a file gets changed.  The
// files are copies of the dictionaries beside the test programs: one without a password and one
// with the password "密码", so that an open without a password tells which one was read.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dictionary/dictionary.h"
#include "platform/file_watch.h"

namespace cmdsql::dictionary {
namespace {

using platform::FileWatch;
using platform::watchFile;

namespace fs = std::filesystem;

const fs::path kOpen = fs::u8path("dictionaries/open.mdb");
const fs::path kProtected = fs::u8path("dictionaries/密码.mdb");

class Folder {
 public:
  Folder()
      : path_(fs::temp_directory_path() /
              ("cmdsql-change-" + std::to_string(GetCurrentProcessId()))) {
    fs::remove_all(path_);
    fs::create_directory(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  fs::path file(const char* utf8Name) const { return path_ / fs::u8path(utf8Name); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string utf8Path(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A change may reach the process a moment after it was made (under Wine the
// server that delivers it sees the change on its own), so the tests wait for it, boundedly.
bool noticed(FileWatch& watch) {
  for (int waited = 0; waited < 5000; ++waited) {
    if (watch.fileMayHaveChanged()) return true;
    Sleep(1);
  }
  return false;
}

TEST(WindowsFileWatch, SaysWhenTheFolderChanged) {
  Folder folder;
  const fs::path path = folder.file("命令库.mdb");
  std::ofstream(path) << "one";
  const std::unique_ptr<FileWatch> watch = watchFile(utf8Path(path));
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(watch->fileMayHaveChanged()) << "nothing happened yet";
  std::ofstream(path, std::ios::app) << "two";
  EXPECT_TRUE(noticed(*watch)) << "written";
  fs::remove(path);
  EXPECT_TRUE(noticed(*watch)) << "deleted";
  std::ofstream(path) << "three";
  EXPECT_TRUE(noticed(*watch)) << "created";
  EXPECT_EQ(watchFile(utf8Path(folder.file("no-folder/命令库.mdb"))), nullptr);
}

// Each way the dictionary gets changed between two opens is noticed at the second one.
TEST(WindowsDictionaryChange, IsNoticedAtTheNextOpen) {
  struct Case {
    const char* name;
    void (*change)(const fs::path& path, const fs::path& spare);
  };
  const Case cases[] = {
      {"written in place",
       [](const fs::path& path, const fs::path&) {
         fs::copy_file(kProtected, path, fs::copy_options::overwrite_existing);
       }},
      {"replaced by a rename",
       [](const fs::path& path, const fs::path& spare) {
         fs::copy_file(kProtected, spare, fs::copy_options::overwrite_existing);
         fs::rename(spare, path);
       }},
      {"deleted and created again",
       [](const fs::path& path, const fs::path&) {
         fs::remove(path);
         fs::copy_file(kProtected, path);
       }},
  };
  Folder folder;
  const fs::path path = folder.file("命令库.mdb");
  for (const Case& c : cases) {
    fs::copy_file(kOpen, path, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(openDictionary(utf8Path(path), "")) << c.name;
    ASSERT_TRUE(openDictionary(utf8Path(path), "")) << c.name;
    // A watch of the test's own on the same folder: once it has been told, so has the
    // component's.
    const std::unique_ptr<FileWatch> delivered = watchFile(utf8Path(path));
    ASSERT_NE(delivered, nullptr);
    c.change(path, folder.file("new.mdb"));
    ASSERT_TRUE(noticed(*delivered)) << c.name;
    EXPECT_FALSE(openDictionary(utf8Path(path), ""))
        << c.name << ": the protected file was not read";
    EXPECT_TRUE(openDictionary(utf8Path(path), "密码")) << c.name;
  }
  closeDictionary();
}

}  // namespace
}  // namespace cmdsql::dictionary
