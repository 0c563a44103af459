// Routines for the school database, called by Call statements such as
// "{&Z&call(libschool_routines.so,grade,95?)}".
//
// Each entry takes the host's connection handle and two zero-terminated GBK texts and returns a
// GBK text that stays valid until its next call (the library copies it at once).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmdsql/mysql_support.h"

#define ROUTINE extern "C" __attribute__((visibility("default")))

namespace {

std::string& answer() {
  static std::string text;
  return text;
}

}  // namespace

// The grade word of a score: 优秀 from 90, 良好 from 80, 及格 from 60, else 不及格.  The second
// text is not used.
ROUTINE const char* grade(int32_t /*connection*/, const char* score, const char* /*unused*/) {
  const long points = std::strtol(score != nullptr ? score : "", nullptr, 10);
  if (points >= 90) return "\xd3\xc5\xd0\xe3";  // 优秀
  if (points >= 80) return "\xc1\xbc\xba\xc3";  // 良好
  if (points >= 60) return "\xbc\xb0\xb8\xf1";  // 及格
  return "\xb2\xbb\xbc\xb0\xb8\xf1";            // 不及格
}

// The average score of the student whose number is the first text, with one decimal, read on
// the host's connection; the empty text when the query fails or the student has no scores.
ROUTINE const char* average(int32_t connection, const char* student, const char* /*unused*/) {
  const std::string number = student != nullptr ? student : "";
  std::string escaped(2 * number.size() + 1, '\0');
  const size_t length = cmdsql_mysql_escape_text(connection, number.data(), number.size(),
                                                 escaped.data(), escaped.size());
  answer().clear();
  if (length == static_cast<size_t>(-1)) return answer().c_str();
  escaped.resize(length);
  // select round(avg(分数),1) from 成绩 where 学号='...'
  const std::string sql =
      "select round(avg(\xb7\xd6\xca\xfd),1) from \xb3\xc9\xbc\xa8 where "
      "\xd1\xa7\xba\xc5='" +
      escaped + "'";
  const int32_t recordSet = cmdsql_mysql_query(connection, sql.c_str());
  const char* value = nullptr;
  size_t valueLength = 0;
  if (cmdsql_mysql_read_field(recordSet, 0, nullptr, CMDSQL_MYSQL_TEXT, &value, &valueLength)) {
    answer().assign(value, valueLength);
  }
  cmdsql_mysql_free(recordSet);
  return answer().c_str();
}
