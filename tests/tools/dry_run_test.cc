// cmdsql --dry-run when the server ends its transaction before the end: the program stops
// sending statements, says what may have been kept, and exits with a failure.  Checked through
// the real program against the private MariaDB, with what the server stored read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "support/test_db.h"

namespace cmdsql::test {
namespace {

namespace fs = std::filesystem;

class DryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetTables();
    char pattern[] = "/tmp/cmdsql-dry-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    db_.exec("drop table if exists dry_run_rows, dry_run_made, dry_run_ballast");
    fs::remove_all(dir_);
  }

  void resetTables() {
    db_.exec(
        "drop table if exists dry_run_rows, dry_run_made, dry_run_ballast;"
        "create table dry_run_rows (id int primary key, v int) engine=InnoDB;"
        "insert into dry_run_rows values (1, 0), (2, 0), (3, 0);"
        "create table dry_run_ballast (id int primary key) engine=InnoDB");
  }

  // cmdsql --dry-run running `script`, one verb per line, every line also after one that
  // failed (--force), so that the guard is seen refusing what follows.
  Finished dryRun(const std::string& script) const {
    const fs::path file = dir_ / "script";
    std::ofstream(file, std::ios::binary) << script;
    const std::vector<std::string> arguments = {"--no-defaults",
                                                "-S",
                                                server_.socket,
                                                "-u",
                                                server_.user,
                                                "-D",
                                                server_.database,
                                                "--password=" + server_.password,
                                                "--dry-run",
                                                "--force",
                                                "run",
                                                file.string()};
    return runProgram(CMDSQL_TOOL_PATH, arguments,
                      {{"CMDSQL_DICTIONARY", CMDSQL_SAMPLE_DICTIONARY}, {"CMDSQL_TRACE", ""}});
  }

  std::vector<std::vector<std::string>> rows() {
    return db_.rows("select id, v from dry_run_rows order by id");
  }

  ServerSettings server_ = ServerSettings::fromEnvironment();
  TestDatabase db_;
  fs::path dir_;
};

constexpr const char* kUpdateEach =
    "update {&U&dry_run_rows.v&1&id=1}\n"
    "update {&U&dry_run_rows.v&1&id=2}\n"
    "update {&U&dry_run_rows.v&1&id=3}\n";

// The server picks the dry run as the deadlock's victim (it changed less) and rolls back its
// transaction; the line after the deadlock would have run in a transaction of its own.
TEST_F(DryRunTest, DeadlockRollbackStopsTheRunAndNothingIsKept) {
  TestDatabase other;
  other.exec("set autocommit=0; start transaction");
  other.exec(
      "insert into dry_run_ballast select seq from seq_1_to_200;"
      "update dry_run_rows set v=-1 where id=2");

  Finished run;
  std::thread program([&] { run = dryRun(kUpdateEach); });
  // Once the dry run is at row 2, the other transaction asks for row 1, which the dry run holds.
  // Either order of the two lock requests closes the cycle.
  bool waiting = false;
  for (int i = 0; i < 300 && !waiting; ++i) {
    waiting = db_.value(
                  "select count(*) from information_schema.processlist where info like "
                  "'update dry_run_rows set `v`=1 where id=2%'") != "0";
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(waiting);
  other.exec("update dry_run_rows set v=-1 where id=1");
  program.join();
  other.exec("rollback");

  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out.rfind("true\nfalse\n", 0), 0u) << run.out;
  EXPECT_NE(run.err.find("error 1213"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the server rolled it back, nothing was committed"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("rolled back, nothing changed"), std::string::npos) << run.err;
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1", "0"}, {"2", "0"}, {"3", "0"}}));
}

// A statement that commits ends the transaction with what ran before it: the program says which
// statements were committed.  One that commits implicitly is seen at once and nothing is sent
// after it; one that begins a new transaction at once is found by the marker at the end, and what
// ran after it is rolled back.
TEST_F(DryRunTest, CommitInsideTheRunIsReported) {
  struct Case {
    std::string statement;
    std::string message;
  };
  const Case cases[] = {
      {"create table dry_run_made (a int)",
       "(it commits implicitly): statements 1 to 3 were committed"},
      {"start transaction", "began another at once"},
  };
  for (const Case& c : cases) {
    resetTables();
    const Finished run = dryRun("update {&U&dry_run_rows.v&1&id=1}\nrecord " + c.statement +
                                "\nupdate {&U&dry_run_rows.v&1&id=3}\n");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out.rfind("true\n", 0), 0u) << run.out;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1", "1"}, {"2", "0"}, {"3", "0"}}))
        << c.statement;
  }
}

// A failure that leaves the transaction open (a duplicate key) does not end the dry run.
TEST_F(DryRunTest, FailureInsideTheTransactionLeavesItGuardedToTheEnd) {
  const Finished run = dryRun(
      "update {&U&dry_run_rows.v&1&id=1}\n"
      "update {&U&dry_run_rows.id&2&id=1}\n"
      "update {&U&dry_run_rows.v&1&id=3}\n");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "true\nfalse\ntrue\n") << run.err;
  EXPECT_NE(run.err.find("rolled back, nothing changed"), std::string::npos) << run.err;
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1", "0"}, {"2", "0"}, {"3", "0"}}));
}

// On a cluster (the suite's run against node 1): another node commits a change of a row the dry
// run has changed, so the dry run's transaction is aborted on its node (its statement under way is
// cut short); nothing after it is sent.
TEST_F(DryRunTest, ConflictWithAnotherNodeStopsTheRun) {
  const char* otherNode = std::getenv("CMDSQL_GALERA_SOCKET_2");
  if (otherNode == nullptr) GTEST_SKIP() << "needs the cluster";
  ServerSettings settings = server_;
  settings.socket = otherNode;
  TestDatabase other(settings);

  Finished run;
  std::thread program([&] {
    run = dryRun(
        "update {&U&dry_run_rows.v&1&id=1}\n"
        "read {&R&select sleep(2)}\n"
        "update {&U&dry_run_rows.v&1&id=3}\n");
  });
  bool sleeping = false;
  for (int i = 0; i < 300 && !sleeping; ++i) {
    sleeping = db_.value(
                   "select count(*) from information_schema.processlist where info like "
                   "'select sleep(2)%'") != "0";
    if (!sleeping) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(sleeping);
  other.exec("update dry_run_rows set v=7 where id=1");
  program.join();

  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("the server rolled it back, nothing was committed"), std::string::npos)
      << run.err;
  db_.exec("set session wsrep_sync_wait=1");
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1", "7"}, {"2", "0"}, {"3", "0"}}));
}

}  // namespace
}  // namespace cmdsql::test
