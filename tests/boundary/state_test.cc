/*
 * Checks the state the library starts from: after a reset, the seven category prefixes stand in
 * order as GBK bytes, and the handles, lists, buffers and kept results are zero, empty or unset.
 */
#include "boundary/library_state.h"

#include <gtest/gtest.h>

#include "support/gbk.h"

namespace cmdsql {
namespace {

TEST(LibraryState, BuiltWithTheSevenPrefixesAndNothingElse) {
  resetLibraryState();
  const LibraryState& s = libraryState();
  TextList expected;
  for (const char* p :
       {"数学_", "聚合_", "系统信息_", "字符串_", "格式化_", "日期_", "转换函数_"}) {
    expected.push_back(test::gbk(p));
  }
  EXPECT_EQ(s.categoryPrefixes, expected);
  EXPECT_EQ(s.connection, 0);
  EXPECT_EQ(s.recordSet, 0);
  EXPECT_TRUE(s.insertStatements.empty() && s.readStatements.empty() &&
              s.updateStatements.empty() && s.callStatements.empty());
  EXPECT_TRUE(s.insertBuffer.empty() && s.variableValues.empty() && s.expressionPieces.empty());
  EXPECT_TRUE(s.rawCommand.empty() && s.keptReadResult.empty());
  EXPECT_EQ(s.keptCallResult, std::string());
  // Unset differs from present but empty, so has_value is asked.
  EXPECT_FALSE(s.lastBlob.has_value());
  EXPECT_FALSE(s.keptPhotoResult.has_value());
}

}  // namespace
}  // namespace cmdsql
