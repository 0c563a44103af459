// Calls from several threads at once, each thread on a connection of its own: every export, again
// and again, with nothing ordered by the host.  The library takes one call at a time, so every
// answer is the answer of that call alone and everything stored is exactly what was answered.
// Meant to run under ThreadSanitizer too (scripts/test builds it so), where any unordered access
// to the library's state is a report.
//
// The state is one for the whole process: variable values, the current record set and the insert
// buffer that one thread sets are seen by the next call of any thread.  So the commands here
// carry what they need in themselves (literals, the thread's own rows and tables).  A kept text
// result is valid until the next call of the same export from any thread: a host that reads
// such results on several threads orders its calls of that export, as `kept` does below.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmdsql/mysql_support.h"
#include "robustness/host.h"
#include "support/library.h"
#include "support/test_db.h"

namespace cmdsql::test {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 100;

std::string tag(int thread, int round) {
  return "T" + std::to_string(thread) + "-" + std::to_string(round);
}

struct Tally {
  std::atomic<int> exportCalls{0};
  std::atomic<int> checked{0};
  std::atomic<int> wrong{0};     // an answer not the one its call asked for
  std::atomic<int> answered{0};  // rows the exports answered as stored
  std::vector<std::string> problems;
  std::mutex problemsLock;

  void check(bool ok, const std::string& what) {
    ++checked;
    if (ok) return;
    ++wrong;
    const std::lock_guard<std::mutex> lock(problemsLock);
    if (problems.size() < 20) problems.push_back(what);
  }
};

class Threads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useOwnDatabase(); }

  void SetUp() override {
    TestDatabase db;
    db.exec("drop table if exists thread_u, thread_photo");
    db.exec("create table thread_u (id int primary key, v varchar(20))");
    db.exec("create table thread_photo (id int primary key, p blob)");
    for (int t = 0; t < kThreads; ++t) {
      const std::string id = std::to_string(t);
      db.exec("drop table if exists thread_rows_" + id);
      db.exec("create table thread_rows_" + id + " (tag varchar(20), n int)");
      db.exec("insert into thread_u values (" + id + ", '')");
      db.exec("insert into thread_photo values (" + id + ", concat('photo of ', " + id +
              ", char(0), repeat('x', " + id + ")))");
    }
  }

  // What one thread does: every export, each round, on its own connection.
  void work(int t) {
    HostConnection connection;
    const int32_t c = connection.handle();
    const int32_t record = cmdsql_mysql_query(c, "select 1 as one");
    const std::string id = std::to_string(t);
    const std::string photo = std::string("photo of ") + id + std::string(1, '\0') +
                              std::string(static_cast<std::size_t>(t), 'x');
    for (int r = 0; r < kRounds; ++r) {
      const std::string mine = tag(t, r);
      tally.check(lib.setVariables((mine + ",b,c").c_str()) == 3, mine + ": set variables");
      tally.check(lib.setRecord(record) == 1, mine + ": set record");
      tally.check(lib.setRecord(0) == 0, mine + ": set record 0");
      if (r % 10 == 0) {
        lib.loadWindow();
        lib.destroyWindow();
        tally.exportCalls += 2;
      }
      {
        const std::lock_guard<std::mutex> lock(kept);
        const char* read = lib.read(("{&R&select concat('" + mine + "')}").c_str(), c);
        tally.check(read != nullptr && read == mine,
                    mine + ": read gave " + (read ? read : "null"));
        int32_t length = -1;
        const char* bytes = lib.readPhoto(
            ("{&R&select p from thread_photo where id=" + id + "}").c_str(), c, &length);
        tally.check(bytes != nullptr && std::string(bytes, length > 0 ? length : 0) == photo,
                    mine + ": photo");
        const char* called = lib.call(
            c, ("{&Z&call(" CMDSQL_TEST_ROUTINES_FILE ",GetName," + mine + "?x)}").c_str());
        const std::string expected = "GetName(" + std::to_string(c) + "," + mine + ",x)";
        tally.check(called != nullptr && called == expected,
                    mine + ": call gave " + (called ? called : "null"));
        lib.lastReason();
      }
      const bool updated =
          lib.update(c, ("{&U&thread_u.v&\"" + mine + "\"&id=" + id + "}").c_str(), "") == 1;
      tally.check(updated, mine + ": update");
      const bool written = lib.write(c,
                                     ("{&I&thread_rows_" + id + ".tag&\"" + mine +
                                      "\"};{&I&thread_rows_" + id + ".n&" + std::to_string(r) + "}")
                                         .c_str(),
                                     "") == 1;
      // The buffer is the process's: another thread's execution may insert this row before
      // this thread's own does.  Either way the row goes in once, on a connection to the same
      // database.
      const bool inserted = lib.executeInserts(c) == 1;
      tally.check(written && inserted, mine + ": write and insert");
      if (written && inserted) ++tally.answered;
      tally.check(lib.update(c, "{&U&thread_nosuch.v&1&id=1}", "") == 0, mine + ": bad update");
      tally.exportCalls += 11;  // the calls of the round above
    }
    cmdsql_mysql_free(record);
  }

  Library lib;
  Tally tally;
  std::mutex kept;  // the host's order for the exports whose kept text it reads
};

TEST_F(Threads, EveryExportFromEightThreadsStoresExactlyWhatItAnswered) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([this, t] { work(t); });
  for (std::thread& thread : threads) thread.join();

  for (const std::string& problem : tally.problems) ADD_FAILURE() << problem;
  EXPECT_EQ(tally.wrong.load(), 0) << "of " << tally.checked.load() << " checked answers";

  TestDatabase db;
  int stored = 0;
  for (int t = 0; t < kThreads; ++t) {
    const std::string id = std::to_string(t);
    std::vector<std::vector<std::string>> expected;
    for (int r = 0; r < kRounds; ++r) expected.push_back({tag(t, r), std::to_string(r)});
    std::sort(expected.begin(), expected.end());
    const auto rows = db.rows("select tag, n from thread_rows_" + id + " order by tag");
    stored += static_cast<int>(rows.size());
    EXPECT_EQ(rows, expected) << "the rows of thread " << t;
    EXPECT_EQ(db.value("select v from thread_u where id=" + id), tag(t, kRounds - 1));
  }
  EXPECT_EQ(stored, tally.answered.load());
  std::printf(
      "%d threads, %d export calls (%d answers checked), %d rows answered as stored, %d "
      "rows stored\n",
      kThreads, tally.exportCalls.load(), tally.checked.load(), tally.answered.load(), stored);
}

// A routine that a Call statement runs and that calls back into the library is refused at once:
// it neither waits for the lock its own call holds nor changes the state under that call.
TEST_F(Threads, ACallBackFromARoutineIsRefused) {
  HostConnection connection;
  const char* answer = lib.call(connection.handle(), "{&Z&call(" CMDSQL_CALLBACK_ROUTINE_FILE
                                                     ",CallBack," CMDSQL_LIBRARY_PATH "?x)}");
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer, "refused");
}

}  // namespace
}  // namespace cmdsql::test
