// The commands that the fault loops run, one of each executor and stage, and the database they
// run on: the school tables, two tables for inserts and one for updates, in a database of the
// test program's own.
//
// A case is a few export calls (its steps) after a setup that puts every table back as it was.
// Each step's answer is rendered as text, so that a loop can compare it with the answer of the
// same step run without faults and with the export's documented failure.
#ifndef CMDSQL_TESTS_ROBUSTNESS_FAULT_CASES_H_
#define CMDSQL_TESTS_ROBUSTNESS_FAULT_CASES_H_

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/library.h"
#include "support/school.h"

namespace cmdsql::test {

enum class Export { Read, Photo, Write, ExecuteInserts, Update, Call };

struct Step {
  Export what;
  std::string command;  // GBK; for kExecuteInserts unused
  // For the exports that keep their answer: the command of a call made before this one, whose
  // answer a failed call must leave as it was (this step's own command when empty).
  std::string previous = {};
};

struct FaultCase {
  const char* name;
  std::vector<Step> steps;
};

// For the messages of parameterised tests.
inline void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

// The table of cases: read with nested queries, read with variables and the current record's
// fields, an expression of pieces with a function name, a photo, a write of two tables and their
// inserts, an update batch, a call statement.
const std::vector<FaultCase>& faultCases();

// The answer of one export call as text: a read's or call's text ("(null)" for a null pointer),
// a photo's bytes ("(null)" for no block), "1" or "0" for the others.  `around`, when given, is
// called with true right before the export is called and with false right after it returned.
std::string answerOf(Library& lib, const Step& step, int32_t connection,
                     void (*around)(bool entering) = nullptr);

// The answer an export gives when a call fails.
std::string failureOf(Export what);

// Every failure result carries a reason, from the library's export and the support component
// alike: call right after the step's export returned, with its answer and its answer without
// faults.  Counts the failure results (those that differ from the
// answer without faults) and those among them without a reason, and says which.
void expectReason(Library& lib, const Step& step, const std::string& answer,
                  const std::string& normal);
// "N failure results, M without a reason", for the log of a test program.
std::string reasonTally();

// The database of the cases, made afresh for the test program (and dropped at its end).
class FaultDatabase {
 public:
  FaultDatabase();
  ~FaultDatabase();

  // Puts every table back as it was, sets the variable values and makes a record of 学生 the
  // current record of `lib`.  Runs no export that reaches the database.
  void reset(Library& lib);
  // What the server holds in the tables the cases change, one text for what each statement of
  // the cases writes.
  std::vector<std::string> state();

  int32_t connection() const { return school_.connection(); }
  TestDatabase& admin() { return school_.admin(); }

 private:
  School school_;
  int32_t record_ = 0;
};

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_ROBUSTNESS_FAULT_CASES_H_
