/*
 * Holds the table of fault cases, runs their steps against the library and renders each outcome as
 * text, so that a faulted run and a normal run can be compared as strings. A loop would call
 * reset, then answerOf for each step, then expectReason with that answer and the fault-free one,
 * and finally state to see what reached the tables. The strings of answerOf and failureOf have to
 * agree, since expectReason recognises a failure by comparing them. The failure counters are
 * shared by the whole program and add up until reasonTally prints them.
 */
#include "robustness/fault_cases.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "cmdsql/mysql_support.h"
#include "support/gbk.h"

namespace cmdsql::test {

const std::vector<FaultCase>& faultCases() {
  static const std::vector<FaultCase> cases = {
      {"ReadWithNestedQueries",
       {{Export::Read,
         gbk("{&R&select 姓名 from 学生 where 学号={&R&select 学号 from 成绩 where 分数=100}}")}}},
      {"ReadWithVariableAndField",
       {{Export::Read, gbk("{&R&select concat(姓名, (select 分数 from 成绩 where "
                           "学号='取字段值(学号)')) from 学生 where 学号='取变量值(1)'}")}}},
      {"ExpressionOfPieces",
       {{Export::Read, gbk("\"共\"#count(*) from 学生#\"人，\"#数学_绝对值(-5)")}}},
      // Read after a smaller photo, so that the block handed out before must give way to a
      // larger one.
      {"Photo",
       {{Export::Photo, gbk("{&R&select 照片 from 学生 where 学号='2001'}"),
         "{&R&select p from fault_photo where id=1}"}}},
      {"WriteAndInsertTwoTables",
       {{Export::Write, gbk("{&I&fault_a.a&{&R&select 分数 from 成绩 where 学号='2001'}};"
                            "{&I&fault_a.b&\"it's\"};{&I&fault_b.x&数学_绝对值(-7)}")},
        {Export::ExecuteInserts, ""}}},
      {"UpdateBatch",
       {{Export::Update, gbk("{&U&fault_u.name&\"O'Neil\"&id=1};"
                             "{&U&fault_u.age&{&R&select 分数 from 成绩 where 学号='2002'}&id=1};"
                             "{&U&fault_u.age&30&id=2}")}}},
      {"CallStatement",
       {{Export::Call, std::string("{&Z&call(") + CMDSQL_TEST_ROUTINES_FILE + ",GetName,a?b)}"}}},
  };
  return cases;
}

std::string answerOf(Library& lib, const Step& step, int32_t connection,
                     void (*around)(bool entering)) {
  const char* command = step.command.c_str();
  const char* text = nullptr;
  int32_t number = 0;
  int32_t length = -1;
  // The two `around` calls enclose the export alone. The answer is turned into a string by a
  // second switch after the closing call, so the allocations made here stay outside the marked
  // span.
  if (around != nullptr) around(true);
  switch (step.what) {
    case Export::Read:
      text = lib.read(command, connection);
      break;
    case Export::Photo:
      text = lib.readPhoto(command, connection, &length);
      break;
    case Export::Write:
      number = lib.write(connection, command, "");
      break;
    case Export::ExecuteInserts:
      number = lib.executeInserts(connection);
      break;
    case Export::Update:
      number = lib.update(connection, command, "");
      break;
    case Export::Call:
      text = lib.call(connection, command);
      break;
  }
  if (around != nullptr) around(false);
  switch (step.what) {
    case Export::Read:
    case Export::Call:
      return text == nullptr ? "(null)" : text;
    case Export::Photo:
      return text == nullptr ? "(null)" : std::string(text, length);
    default:
      return std::to_string(number);
  }
}

// These values mirror the rendering in answerOf. A Read or Call that returned a null pointer
// renders as "(null)", not "", and so does not match its failure value here.
std::string failureOf(Export what) {
  switch (what) {
    case Export::Read:
    case Export::Call:
      return "";
    case Export::Photo:
      return "(null)";
    default:
      return "0";
  }
}

namespace {

int failures = 0;
int withoutReason = 0;

}  // namespace

void expectReason(Library& lib, const Step& step, const std::string& answer,
                  const std::string& normal) {
  // An answer that equals the failure value counts only if the fault-free run gave something else:
  // "0" against a normal "1" is a failure, "0" against a normal "0" is not.
  if (answer != failureOf(step.what) || answer == normal) return;
  ++failures;
  const std::string reason = lib.lastReason();
  EXPECT_EQ(reason, cmdsql_mysql_last_reason()) << "the export and the support component differ";
  if (reason.empty()) ++withoutReason;
  EXPECT_NE(reason, "") << "a failure result without a reason (" << step.command << ")";
}

std::string reasonTally() {
  return std::to_string(failures) + " failure results, " + std::to_string(withoutReason) +
         " without a reason";
}

FaultDatabase::FaultDatabase() : school_("faults_" + std::to_string(getpid())) {
  admin().exec(
      "create table fault_a (a int, b varchar(20));"
      "create table fault_b (x varchar(20));"
      "create table fault_u (id int primary key, name varchar(20), age int);"
      "create table fault_photo (id int, p blob);"
      "insert into fault_photo values (1, repeat('small', 20))");
  // The record is student 2002 while reset sets the variable to 2001, so a command using both
  // shows which source each value came from.
  record_ = cmdsql_mysql_query(connection(), gbk("select * from 学生 where 学号='2002'").c_str());
}

FaultDatabase::~FaultDatabase() {
  // Freed in the body because school_, which holds the connection, is destroyed only after it.
  cmdsql_mysql_free(record_);
  try {
    // Repeats the suffix given to school_ in the constructor; change both together. An exception
    // leaving a destructor would end the program, hence the catch.
    admin().exec("drop database if exists `" + ServerSettings::fromEnvironment().database +
                 "_faults_" + std::to_string(getpid()) + "`");
  } catch (...) {
  }
}

void FaultDatabase::reset(Library& lib) {
  // fault_u is emptied before its rows go back in, as ids 1 and 2 would otherwise collide with the
  // primary key. fault_photo is only read by the cases and stays untouched.
  admin().exec(
      "delete from fault_a; delete from fault_b; delete from fault_u;"
      "insert into fault_u values (1, 'Wang', 20), (2, 'Zhao', 21)");
  lib.setVariables("2001");
  lib.setRecord(record_);
}

std::vector<std::string> FaultDatabase::state() {
  // One text for what each statement of the cases writes: a field of a row an INSERT adds (a
  // statement that gave up leaves its field out, the others still go in), the field an UPDATE
  // sets.
  const std::vector<std::vector<std::string>> rows = admin().rows(
      "select (select group_concat(a order by a) from fault_a),"
      " (select group_concat(b order by b) from fault_a),"
      " (select count(*) from fault_a), (select group_concat(x order by x) from fault_b),"
      " (select name from fault_u where id = 1), (select age from fault_u where id = 1),"
      " (select age from fault_u where id = 2)");
  return rows.at(0);
}

}  // namespace cmdsql::test
