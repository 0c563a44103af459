// The commands that the benchmarks send, and for each the statements that the language makes it
// send to the server, which the direct twins send by hand.  All texts are GBK.
#ifndef CMDSQL_BENCH_COMMANDS_H_
#define CMDSQL_BENCH_COMMANDS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace cmdsql::bench {

// The host's variable values ("2001,张三") and the query of its current record.
std::string variableValues();
std::string recordQuery();

// A read command with one embedded query, and its two statements: the query and the type query.
std::string readCommandText();
std::vector<std::string> readCommandStatements();

// A photo read of the 1 MiB BLOB, and its query and type query.
std::string photoCommandText();
std::vector<std::string> photoCommandStatements();

// A write command of the ten fields of 宽表, its ten type queries, and the ten values of the
// INSERT in field order (numbers first, then texts, which the twin escapes itself).
std::string writeCommandText();
std::vector<std::string> writeTypeQueries();
std::vector<std::string> writeFieldNames();
std::vector<std::string> writeValues();
std::string insertPrefix();  // "INSERT into 宽表 set "

// An update command of one statement per row of 更新表; its type query, the value and, for row
// i, the UPDATE's text around the escaped value.
std::string updateCommandText();
std::string updateTypeQuery();
std::string updateValue();
std::string updateStatement(int row, const std::string& escapedValue);

// A typical command that needs no round trip at all: two variables, a field of the current
// record, two Chinese function names and a literal expression.
std::string rewriteCommandText();

// Commands of a given size for the scaling runs.
enum class Shape {
  Statements,    // a write command of many Insert statements
  References,    // a read command of one literal full of variable, field and function references
  Nesting,       // a read command of one chain of embedded queries nested inside each other
  Names,         // a read command of one literal full of distinct Chinese function names
  Fields,        // a read command of one literal full of distinct field references (case variants)
  InsertFields,  // a write command of Insert statements, each to another field of one table
  InsertTables,  // a write command of Insert statements, each to another table
};
inline constexpr Shape kShapes[] = {Shape::Statements,  Shape::References, Shape::Nesting,
                                    Shape::Names,       Shape::Fields,     Shape::InsertFields,
                                    Shape::InsertTables};
// Whether the shape is a write command (the others are reads).
inline bool isWrite(Shape shape) {
  return shape == Shape::Statements || shape == Shape::InsertFields || shape == Shape::InsertTables;
}
// The column of the current record whose name the fields shape writes in every letter case.
inline constexpr const char* kLongFieldName = "abcdefghijklmnopqrstuvwx";
const char* shapeName(Shape shape);
// At least `bytes` bytes and less than one unit of the shape more.
std::string scalingCommand(Shape shape, std::size_t bytes);
// Bytes of scaling command per nesting level: each level costs a query and a type query.
inline constexpr std::size_t kBytesPerNestingLevel = 1024;

}  // namespace cmdsql::bench

#endif  // CMDSQL_BENCH_COMMANDS_H_
