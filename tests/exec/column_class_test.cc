// Sorting column types into the numeric, quoted and other classes.
#include "exec/column_class.h"

#include <gtest/gtest.h>

#include <string>

namespace cmdsql {
namespace {

// Checks classifyColumnType against lists of column type names, each paired with the class it must
// get. Every list below is fed to one parameterized test body, so a new name needs only a new
// entry. Together the lists fix the rule: letter case is ignored, and the first word, ending at a
// space or an opening parenthesis, must match a known word completely. "decimal(10,2) unsigned" is
// therefore judged as "decimal", while " int" starts with a space, has an empty first word and
// falls to Other.
struct TypeCase {
  std::string typeName;
  ColumnTypeClass expected;
};

// Holds no state of its own; it exists so that the lists can be attached to it by name.
class ClassifyColumnTypeTest : public testing::TestWithParam<TypeCase> {};

// The type name is added to the message because TypeCase has no printer, and a failure would
// otherwise show the parameter as raw bytes.
TEST_P(ClassifyColumnTypeTest, SortsTheWholeTypeName) {
  EXPECT_EQ(classifyColumnType(GetParam().typeName), GetParam().expected) << GetParam().typeName;
}

// Short names for the three classes, so that each entry in the lists fits beside its type name.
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

// Servers report unsigned columns without a display width; the first word decides.
INSTANTIATE_TEST_SUITE_P(
    UnsignedAndWidths, ClassifyColumnTypeTest,
    testing::Values(TypeCase{"int unsigned", kNumeric}, TypeCase{"bigint unsigned", kNumeric},
                    TypeCase{"double unsigned", kNumeric}, TypeCase{"TINYINT UNSIGNED", kNumeric},
                    TypeCase{"decimal(10,2) unsigned", kNumeric},
                    TypeCase{"int unsigned zerofill", kNumeric}, TypeCase{"int(11)", kNumeric},
                    TypeCase{"varchar(20)", kQuoted}, TypeCase{"enum('a','b')", kQuoted}));

// Dates, times and even "year" belong here although their values may look like numbers: a Quoted
// value is written between quotes, so 2024-03-01 reaches the server as a text and not as a
// subtraction.
INSTANTIATE_TEST_SUITE_P(
    QuotedTypes, ClassifyColumnTypeTest,
    testing::Values(TypeCase{"char", kQuoted}, TypeCase{"blob", kQuoted}, TypeCase{"text", kQuoted},
                    TypeCase{"varchar", kQuoted}, TypeCase{"VARCHAR", kQuoted},
                    TypeCase{"tinyblob", kQuoted}, TypeCase{"tinytext", kQuoted},
                    TypeCase{"longtext", kQuoted}, TypeCase{"longblob", kQuoted},
                    TypeCase{"mediumblob", kQuoted}, TypeCase{"mediumtext", kQuoted},
                    TypeCase{"date", kQuoted}, TypeCase{"time", kQuoted}, TypeCase{"year", kQuoted},
                    TypeCase{"datetime", kQuoted}, TypeCase{"timestamp", kQuoted},
                    TypeCase{"enum", kQuoted}, TypeCase{"SET", kQuoted},
                    TypeCase{"json", kQuoted}));

// The whole first word counts: no prefix, suffix or longer word.
INSTANTIATE_TEST_SUITE_P(OtherTypes, ClassifyColumnTypeTest,
                         testing::Values(TypeCase{"", kOther}, TypeCase{"bit", kOther},
                                         TypeCase{"bit(1)", kOther}, TypeCase{"in", kOther},
                                         TypeCase{"integer", kOther}, TypeCase{" int", kOther},
                                         TypeCase{"enums", kOther}, TypeCase{"varbinary", kOther},
                                         TypeCase{"binary", kOther}, TypeCase{"float4", kOther},
                                         TypeCase{"geometry", kOther}));

}  // namespace
}  // namespace cmdsql
