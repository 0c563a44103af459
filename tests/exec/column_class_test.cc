// Sorting column types into the numeric, quoted and other classes.
#include "exec/column_class.h"

#include <gtest/gtest.h>

#include <string>

namespace cmdsql {
namespace {

struct TypeCase {
  std::string typeName;
  ColumnTypeClass expected;
};

class ClassifyColumnTypeTest : public testing::TestWithParam<TypeCase> {};

TEST_P(ClassifyColumnTypeTest, SortsTheWholeTypeName) {
  EXPECT_EQ(classifyColumnType(GetParam().typeName), GetParam().expected) << GetParam().typeName;
}

constexpr ColumnTypeClass kNumeric = ColumnTypeClass::Numeric;
constexpr ColumnTypeClass kQuoted = ColumnTypeClass::Quoted;
constexpr ColumnTypeClass kOther = ColumnTypeClass::Other;

INSTANTIATE_TEST_SUITE_P(NumericTypes, ClassifyColumnTypeTest,
                         testing::Values(TypeCase{"int", kNumeric}, TypeCase{"INT", kNumeric},
                                         TypeCase{"Float", kNumeric}, TypeCase{"bigint", kNumeric},
                                         TypeCase{"double", kNumeric},
                                         TypeCase{"tinyint", kNumeric},
                                         TypeCase{"decimal", kNumeric},
                                         TypeCase{"smallint", kNumeric},
                                         TypeCase{"MediumInt", kNumeric}));

INSTANTIATE_TEST_SUITE_P(
    QuotedTypes, ClassifyColumnTypeTest,
    testing::Values(TypeCase{"char", kQuoted}, TypeCase{"blob", kQuoted}, TypeCase{"text", kQuoted},
                    TypeCase{"varchar", kQuoted}, TypeCase{"VARCHAR", kQuoted},
                    TypeCase{"tinyblob", kQuoted}, TypeCase{"tinytext", kQuoted},
                    TypeCase{"longtext", kQuoted}, TypeCase{"longblob", kQuoted},
                    TypeCase{"mediumblob", kQuoted}, TypeCase{"mediumtext", kQuoted},
                    TypeCase{"date", kQuoted}, TypeCase{"time", kQuoted}, TypeCase{"year", kQuoted},
                    TypeCase{"datetime", kQuoted}, TypeCase{"timestamp", kQuoted}));

// Only whole names count: no prefix, suffix, trailing word or length.
INSTANTIATE_TEST_SUITE_P(OtherTypes, ClassifyColumnTypeTest,
                         testing::Values(TypeCase{"", kOther}, TypeCase{"enum", kOther},
                                         TypeCase{"set", kOther}, TypeCase{"bit", kOther},
                                         TypeCase{"json", kOther},
                                         TypeCase{"double unsigned", kOther},
                                         TypeCase{"int(11)", kOther}, TypeCase{"in", kOther},
                                         TypeCase{"integer", kOther}, TypeCase{" int", kOther},
                                         TypeCase{"varbinary", kOther}, TypeCase{"binary", kOther},
                                         TypeCase{"float4", kOther}));

}  // namespace
}  // namespace cmdsql
