/*
 * Builds the command texts and the matching statements for the twins. The field helpers number the
 * columns of the wide table from 1 to 10, and the write command, its type queries, names and
 * values all draw on them, so both sides write the same row. scalingCommand() instead grows a text
 * by whole units, or by nesting depth, until it reaches the size asked for.
 */
#include "commands.h"

#include <cstdint>
#include <stdexcept>

#include "support/gbk.h"

namespace cmdsql::bench {
namespace {

using test::gbk;

// createTables() writes out the same five and five columns itself, so the two must change
// together.
constexpr int kWideFields = 5;  // of each kind: n1..n5 int and s1..s5 varchar

// Counts from 1: 1 to 5 give n1 to n5, and 6 to 10 give s1 to s5, so 7 is s2.
std::string fieldName(int i) {
  std::string name(1, i <= kWideFields ? 'n' : 's');
  name += std::to_string(i <= kWideFields ? i : i - kWideFields);
  return name;
}

// The number is the overall position, not the column's own: 3 gives 333, and 7, which is s2, gives
// 文本7.
std::string fieldValue(int i) {
  return i <= kWideFields ? std::to_string(i * 111) : gbk("文本") + std::to_string(i);
}

// Repeats `unit` until the text holds at least `bytes` bytes.
std::string repeatToSize(std::string text, const std::string& unit, std::size_t bytes,
                         const std::string& tail) {
  // The loop below overshoots by less than one unit, so this reserve is enough. The unit must not
  // be empty, or the loop would not end.
  text.reserve(bytes + unit.size() + tail.size());
  while (text.size() + tail.size() < bytes) text += unit;
  return text + tail;
}

// One chain of embedded queries nested `depth` deep: every level adds 1 to the level inside it,
// and carries a comment that pads it to its share of the size.
std::string nestedChain(std::size_t bytes) {
  std::size_t depth = bytes / kBytesPerNestingLevel;
  if (depth == 0) depth = 1;
  const std::string open = "{&R&select 1+/*";
  const std::string close = "*/";
  std::string filler = gbk("填充文字，");
  // What is left of a level after the opening, the comment's end and one closing brace. For 4096
  // bytes the depth is 4, and 1024 - 15 - 2 - 1 leaves 1006. The subtraction is unsigned, so bytes
  // must be at least 18.
  std::size_t padBytes = bytes / depth - open.size() - close.size() - 1;
  std::string pad;
  while (pad.size() + filler.size() <= padBytes) pad += filler;
  // Only whole fillers of 10 bytes were added, so no two-byte character is cut. In 1006 bytes, 100
  // fillers fit and six 'x' make up the rest.
  pad.resize(padBytes, 'x');
  std::string text;
  text.reserve(bytes + 16);
  for (std::size_t i = 0; i < depth; ++i) text += open + pad + close;
  // The innermost operand: with each level adding 1, the chain evaluates to its depth.
  text += "0";
  text.append(depth, '}');
  return text;
}

}  // namespace

std::string variableValues() {
  return gbk("2001,张三");
}

std::string recordQuery() {
  // The long column exists only as an alias of the constant 'v', so the table itself does not need
  // it.
  return gbk("select 学号, 姓名, 班级, 'v' as ") + kLongFieldName + gbk(" from 学生");
}

std::string readCommandText() {
  return gbk("{&R&select 姓名 from 学生 where 学号='2001'}");
}

// The query must stay first, because directStatements() keeps only the first statement's value.
std::vector<std::string> readCommandStatements() {
  return {gbk("select 姓名 from 学生 where 学号='2001'"),
          gbk("show columns from 学生 like '姓名'")};
}

std::string photoCommandText() {
  return gbk("{&R&select 照片 from 学生 where 学号='2001'}");
}

std::vector<std::string> photoCommandStatements() {
  return {gbk("select 照片 from 学生 where 学号='2001'"),
          gbk("show columns from 学生 like '照片'")};
}

std::string writeCommandText() {
  std::string command;
  for (int i = 1; i <= 2 * kWideFields; ++i) {
    if (i > 1) command += ";";
    command += gbk("{&I&宽表.") + fieldName(i) + "&" + fieldValue(i) + "}";
  }
  return command;
}

std::vector<std::string> writeTypeQueries() {
  std::vector<std::string> queries;
  for (int i = 1; i <= 2 * kWideFields; ++i) {
    queries.push_back(gbk("show columns from 宽表 like '") + fieldName(i) + "'");
  }
  return queries;
}

std::vector<std::string> writeFieldNames() {
  std::vector<std::string> names;
  for (int i = 1; i <= 2 * kWideFields; ++i) names.push_back(fieldName(i));
  return names;
}

// Unescaped, and in the same order as writeFieldNames(), since the twin pairs the two by index.
std::vector<std::string> writeValues() {
  std::vector<std::string> values;
  for (int i = 1; i <= 2 * kWideFields; ++i) values.push_back(fieldValue(i));
  return values;
}

std::string insertPrefix() {
  return gbk("INSERT into 宽表 set ");
}

std::string updateCommandText() {
  std::string command;
  // The 100 has to equal kUpdateRows, which sizes the table and bounds the twin's loop.
  for (int row = 1; row <= 100; ++row) {
    if (row > 1) command += ";";
    command += gbk("{&U&更新表.v&已改&id=") + std::to_string(row) + "}";
  }
  return command;
}

std::string updateTypeQuery() {
  return gbk("show columns from 更新表 like 'v'");
}

std::string updateValue() {
  return gbk("已改");
}

// The value goes between the quotes as it is, so the caller escapes it first.
std::string updateStatement(int row, const std::string& escapedValue) {
  return gbk("update 更新表 set `v`='") + escapedValue + "' where id=" + std::to_string(row);
}

// Callers search the result for "(1)" to see whether 取变量值(1) was replaced; the "(-1)" does not
// match that search.
std::string rewriteCommandText() {
  return gbk(
      "\"select 姓名 from 学生 where 学号='取变量值(1)' and 姓名='取变量值(2)' and "
      "班级='取字段值(班级)' and 数学_绝对值(-1)=1 and 字符串_长度(姓名)>0\"#\" limit 1\"");
}

// The memory program matches its SHAPE argument against these names.
const char* shapeName(Shape shape) {
  switch (shape) {
    case Shape::Statements:
      return "statements";
    case Shape::References:
      return "references";
    case Shape::Names:
      return "names";
    case Shape::Fields:
      return "fields";
    case Shape::InsertFields:
      return "insert_fields";
    case Shape::InsertTables:
      return "insert_tables";
    case Shape::Nesting:
      break;
  }
  return "nesting";
}

std::string scalingCommand(Shape shape, std::size_t bytes) {
  switch (shape) {
    case Shape::Statements: {
      // One unit is all ten fields, so the text can exceed the size by almost ten statements.
      std::string unit;
      for (int i = 1; i <= 2 * kWideFields; ++i) {
        unit += gbk("{&I&宽表.") + fieldName(i) + "&" + fieldValue(i) + "};";
      }
      return repeatToSize(std::string(), unit, bytes, std::string());
    }
    case Shape::References:
      return repeatToSize("\"",
                          gbk("学号=取变量值(1)，姓名=取变量值(2)，班级=取字段值(班级)，"
                              "数学_绝对值(-1)，字符串_长度('abc')；"),
                          bytes, "\"#\"" + gbk("。") + "\"");
    case Shape::Names: {
      // Every name is another one, so each is looked up in the dictionary on its own.
      std::string text = "\"";
      const std::string tail = "\"#\"" + gbk("。") + "\"";
      const std::string prefix = gbk("数学_x");
      for (int i = 0; text.size() + tail.size() < bytes; ++i) {
        text += prefix + std::to_string(i) + "(1)";
      }
      return text + tail;
    }
    case Shape::Fields: {
      // Every reference names the one long column in a letter case of its own.
      std::string text = "\"";
      const std::string tail = "\"#\"" + gbk("。") + "\"";
      const std::string name = kLongFieldName;
      // Bit k of the counter puts letter k in upper case: 5 has bits 0 and 2 set and gives
      // "AbCdef...". With 24 letters the names repeat only after 2^24 references, and the shift
      // stays below the 32 bits of i.
      for (uint32_t i = 0; text.size() + tail.size() < bytes; ++i) {
        std::string variant = name;
        for (std::size_t k = 0; k < variant.size(); ++k) {
          if ((i >> k) & 1) variant[k] = static_cast<char>(variant[k] - 'a' + 'A');
        }
        text += gbk("取字段值(") + variant + ")";
      }
      return text + tail;
    }
    case Shape::InsertFields:
    case Shape::InsertTables: {
      std::string text;
      for (int i = 0; text.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        // The counter goes either into the field, as in t.f0 and t.f1, or into the table, as in
        // t0.f and t1.f. createTables() makes none of these tables.
        text += shape == Shape::InsertFields ? "{&I&t.f" + n + "&1};" : "{&I&t" + n + ".f&1};";
      }
      return text;
    }
    case Shape::Nesting:
      break;
  }
  std::string chain = nestedChain(bytes);
  // The search goes byte by byte, which is exact here: the second byte of a GBK character is at
  // least 0x40, above ';' at 0x3b.
  if (chain.find_first_of(";") != std::string::npos) throw std::logic_error("chain holds ';'");
  return chain;
}

}  // namespace cmdsql::bench
