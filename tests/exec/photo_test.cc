// The photo read as a host calls it: bytes of BLOB columns in a block with its length.
#include <gtest/gtest.h>

#include <cstring>

#include "support/gbk.h"
#include "support/library.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

// Stands in the length variable before each read, so a test that still finds it afterwards knows
// the call never wrote there. That is a different outcome from a written 0, which the tests expect
// for a NULL column, a missing row or a failed read.
constexpr int32_t kUntouched = 99;

// A copy of what one call handed back. Copying matters because the next photo read may replace the
// library's block, while a Photo stays comparable.
struct Photo {
  bool null = true;
  int32_t length = kUntouched;  // what the length variable holds afterwards
  int32_t head[2] = {0, 0};     // the two integers before the bytes
  std::string bytes;
};

// All tests share one School, created once for the suite, while each test gets its own Library. A
// change made to the school's data is therefore seen by the tests that follow.
class PhotoRead : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    school = new School("photo");
    // The three bytes begin and end with zero, so the tests that read them fail if the length is
    // ever taken from a terminator instead of the stored count.
    school->admin().exec(gbk("update 学生 set 大图 = X'00FF00' where 学号 = '2002'"));
  }
  static void TearDownTestSuite() { delete school; }
  void SetUp() override { lib.loadWindow(); }

  Photo read(std::string_view utf8Command, int32_t connection) {
    const std::string command = gbk(utf8Command);
    Photo p;
    const char* bytes = lib.readPhoto(command.c_str(), connection, &p.length);
    p.null = bytes == nullptr;
    if (!p.null) {
      // The returned pointer addresses the bytes themselves; the two integers lie in the 8 bytes
      // before it, so this copy steps backwards from the pointer.
      std::memcpy(p.head, bytes - sizeof p.head, sizeof p.head);
      // The size comes from the block's second integer, not from p.length, which can still be 99
      // when an empty block is returned.
      p.bytes.assign(bytes, static_cast<size_t>(p.head[1]));
    }
    return p;
  }
  Photo read(std::string_view utf8Command) { return read(utf8Command, school->connection()); }

  static School* school;
  Library lib;
};
School* PhotoRead::school = nullptr;

// The length is checked apart from the bytes because an empty block can come with 0 or with an
// untouched variable. A failed ASSERT leaves only this helper; the calling test goes on.
void expectBlock(const Photo& p, const std::string& bytes, int32_t length) {
  ASSERT_FALSE(p.null);
  EXPECT_EQ(p.head[0], 1);
  EXPECT_EQ(p.head[1], static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(p.bytes, bytes);
  EXPECT_EQ(p.length, length);
}

TEST_F(PhotoRead, HandsBackTheBytesOfABlobColumnWithTheirLength) {
  const std::string photo = photoBytes();
  const int32_t size = static_cast<int32_t>(photo.size());
  for (const char* column : {"照片", "`照片`", "中图", "大图"}) {
    SCOPED_TRACE(column);
    expectBlock(read(std::string("{&R&select ") + column + " from 学生 where 学号='2001'}"), photo,
                size);
  }
  lib.setVariables("2001");
  expectBlock(read("{&R&select 照片 from 学生 where 学号='取变量值(1)'}"), photo, size);
  expectBlock(read("{&R&select 小图 from 学生 where 学号='2001'}"), photo.substr(0, 200), 200);
}

// Queries whose column the type lookup cannot name: the result's description of its first column
// tells the BLOB.
TEST_F(PhotoRead, HandsBackABlobThatTheQueryNamesInAnyForm) {
  const std::string photo = photoBytes();
  const int32_t size = static_cast<int32_t>(photo.size());
  for (const char* command : {"{&R&select 照片 from 学生 order by 学号 limit 1}",
                              "{&R&select s.照片 from 学生 s where s.学号='2001'}",
                              "{&R&select 照片 as p from 学生 where 学号='2001'}",
                              "{&R&select 照片 from 学生 join 成绩 using (学号) where 分数=100}"}) {
    SCOPED_TRACE(command);
    expectBlock(read(command), photo, size);
  }
  Photo p = read("{&R&select 姓名 from 学生 order by 学号 limit 1}");
  EXPECT_TRUE(p.null);
  EXPECT_EQ(p.length, kUntouched);
}

TEST_F(PhotoRead, GivesNoBlockForColumnsThatAreNoBlob) {
  // A column that is no BLOB gives a null pointer and leaves the length at 99, whereas a failing
  // query sets it to 0.
  for (const char* command : {"{&R&select 姓名 from 学生 where 学号='2001'}", "{&R&select 1}",
                              "{&R&select 姓名 from 学生 s where s.学号='2001'}"}) {
    Photo p = read(command);
    EXPECT_TRUE(p.null) << command;
    EXPECT_EQ(p.length, kUntouched) << command;
  }
}

TEST_F(PhotoRead, GivesTheEmptyBlockWithoutConnectionOrReadStatement) {
  // Handle 0, an update statement and a query without its braces each give a block with a zero
  // byte count. Each result was copied by read, so the later calls cannot disturb it.
  for (Photo p : {read("{&R&select 照片 from 学生 where 学号='2001'}", 0), read("{&U&学生.姓名=1}"),
                  read("select 照片 from 学生 where 学号='2001'")}) {
    expectBlock(p, "", kUntouched);
  }
}

TEST_F(PhotoRead, RewritesTheWholeCommandOnceAndStopsAtTheRightmostBlob) {
  // Both statements match a row, so the three bytes of 2002 show that the last one decides. The
  // explicit count 3 is needed because the literal starts with a zero byte and would otherwise
  // make an empty string.
  expectBlock(read("{&R&select 照片 from 学生 where 学号='2001'};"
                   "{&R&select 大图 from 学生 where 学号='2002'}"),
              std::string("\0\xff\0", 3), 3);
  expectBlock(read("{&R&select 照片 from 学生 where 学号='2002'}"), "", 0);  // NULL
  expectBlock(read("{&R&select 照片 from 学生 where 学号='9999'}"), "", 0);  // no row
}

TEST_F(PhotoRead, NeverHandsBackAnEarlierCallsPhotoWhenThisOneFails) {
  int32_t closed = school->connect();
  cmdsql_mysql_disconnect(closed);
  const char* failing[] = {"{&R&select 照片 from 无此表 where 1}",
                           "{&R&select 照片 from 学生 where 学号='取变量值(5)'}"};
  for (const char* command : failing) {
    // A good read before each failure puts a real photo in place; without it a stale block could
    // not show up.
    expectBlock(read("{&R&select 照片 from 学生 where 学号='2001'}"), photoBytes(),
                static_cast<int32_t>(photoBytes().size()));
    Photo p = read(command);
    EXPECT_TRUE(p.null) << command;
    EXPECT_EQ(p.length, 0) << command;
  }
  // A closed handle counts as a failure, with a null pointer and length 0, unlike handle 0, which
  // gives the empty block.
  Photo p = read("{&R&select 照片 from 学生 where 学号='2001'}", closed);
  EXPECT_TRUE(p.null);
  EXPECT_EQ(p.length, 0);
}

// The block handed out stays as it was until another photo read hands out the next one, also
// across calls that give no block; blocks of other sizes then follow one another.
TEST_F(PhotoRead, TheBlockHandedOutStaysUntilTheNextOneReplacesIt) {
  const std::string photo = photoBytes();
  const int32_t size = static_cast<int32_t>(photo.size());
  const std::string command = gbk("{&R&select 照片 from 学生 where 学号='2001'}");
  int32_t length = 0;
  const char* bytes = lib.readPhoto(command.c_str(), school->connection(), &length);
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(length, size);
  // Steps back over the two integers so that the comparison below covers them as well as the
  // bytes.
  const char* block = bytes - 2 * sizeof(int32_t);
  const std::string handedOut(block, 2 * sizeof(int32_t) + photo.size());
  for (const char* giving :
       {"{&R&select 姓名 from 学生 where 学号='2001'}", "{&R&select 照片 from 无此表 where 1}"}) {
    EXPECT_TRUE(read(giving).null) << giving;
    EXPECT_EQ(std::string(block, handedOut.size()), handedOut) << giving;
  }
  // From here on block must not be read again, since this call replaces it. The sizes go from 3 to
  // the full photo, 200, 0 and back to full, so both growing and shrinking are covered.
  expectBlock(read("{&R&select 大图 from 学生 where 学号='2002'}"), std::string("\0\xff\0", 3), 3);
  expectBlock(read("{&R&select 照片 from 学生 where 学号='2001'}"), photo, size);
  expectBlock(read("{&R&select 小图 from 学生 where 学号='2001'}"), photo.substr(0, 200), 200);
  expectBlock(read("{&R&select 照片 from 学生 where 学号='2002'}"), "", 0);
  expectBlock(read("{&R&select 照片 from 学生 where 学号='2001'}"), photo, size);
}

TEST_F(PhotoRead, AcceptsANullLengthPointer) {
  const std::string command = gbk("{&R&select 照片 from 学生 where 学号='2001'}");
  EXPECT_NE(lib.readPhoto(command.c_str(), school->connection(), nullptr), nullptr);
}

}  // namespace
}  // namespace cmdsql::test
