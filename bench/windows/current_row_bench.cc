// The Windows host loop: a record set of N rows of the host's own MySQL DLL, walked with
// mysql_fetch_row, and on each row one read command of cmdsql.dll that takes a field of the
// current record.  The command needs no round trip (a field inside a literal), so what grows with
// N is only what it costs to find the current row.  Prints one JSON line per N:
//   {"rows": N, "walks": W, "ns_per_row": T}
// where T is the time per row of the median of W whole walks (the host's MySQL DLL and Wine's
// server share a busy machine; the median keeps one slow walk from speaking for N).  Every answer
// is checked against the row the host fetched; a wrong one ends the run with a message and exit
// status 1.
//
//   cmdsql_windows_bench [N...]    the row counts, by default 100 1000 10000 100000
//
// Runs under Wine against the private MariaDB of scripts/bench (settings from the environment).
#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/gbk.h"
#include "support/library.h"
#include "support/test_db.h"

namespace {

using cmdsql::test::gbk;
using Clock = std::chrono::steady_clock;

// Walks are repeated until they have taken this long together, and at least this often.
constexpr std::chrono::milliseconds kMinimumTime(500);
constexpr int kMinimumWalks = 5;

int32_t handleOf(const void* pointer) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(pointer));
}

void fillRows(cmdsql::test::TestDatabase& db, int rows) {
  db.exec(
      gbk("drop table if exists 行表; create table 行表 (id int primary key, 姓名 "
          "varchar(20)) engine=MyISAM"));
  const int perStatement = 5000;
  for (int first = 1; first <= rows; first += perStatement) {
    std::string insert = gbk("insert into 行表 values ");
    for (int id = first; id < first + perStatement && id <= rows; ++id) {
      if (id > first) insert += ',';
      insert += "(" + std::to_string(id) + gbk(",'学生") + std::to_string(id) + "')";
    }
    db.exec(insert);
  }
}

// The time per row of walking `rows` rows, reading the name field of each.
double nanosecondsPerRow(cmdsql::test::TestDatabase& db, cmdsql::test::Library& library, int rows,
                         int& walks) {
  MYSQL* mysql = db.handle();
  const std::string query =
      gbk("select id, 姓名 from 行表 order by id limit ") + std::to_string(rows);
  if (mysql_real_query(mysql, query.data(), query.size()) != 0) {
    throw std::runtime_error(std::string("query failed: ") + mysql_error(mysql));
  }
  MYSQL_RES* result = mysql_store_result(mysql);
  if (result == nullptr || mysql_num_rows(result) != static_cast<my_ulonglong>(rows)) {
    throw std::runtime_error("the record set lacks rows");
  }
  library.setRecord(handleOf(result));
  const std::string command = gbk("\"取字段值(姓名)\"#\".\"");
  const int32_t connection = handleOf(mysql);

  std::vector<double> perRow;
  Clock::duration spent{};
  do {
    mysql_data_seek(result, 0);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < rows; ++i) {
      MYSQL_ROW row = mysql_fetch_row(result);
      const char* answer = library.read(command.c_str(), connection);
      if (row == nullptr || answer == nullptr || std::string(answer) != std::string(row[1]) + ".") {
        throw std::runtime_error("row " + std::to_string(i + 1) + ": read \"" +
                                 (answer == nullptr ? "(null)" : answer) +
                                 "\", not the current row's field");
      }
    }
    const Clock::duration walk = Clock::now() - start;
    spent += walk;
    perRow.push_back(std::chrono::duration<double, std::nano>(walk).count() / rows);
  } while (spent < kMinimumTime || perRow.size() < static_cast<std::size_t>(kMinimumWalks));
  mysql_free_result(result);
  walks = static_cast<int>(perRow.size());
  std::sort(perRow.begin(), perRow.end());
  return perRow[perRow.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {100, 1000, 10000, 100000};
  try {
    cmdsql::test::TestDatabase db;
    cmdsql::test::Library library;
    fillRows(db, *std::max_element(counts.begin(), counts.end()));
    for (int rows : counts) {
      int walks = 0;
      const double perRow = nanosecondsPerRow(db, library, rows, walks);
      std::printf("{\"rows\": %d, \"walks\": %d, \"ns_per_row\": %.1f}\n", rows, walks, perRow);
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cmdsql_windows_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
