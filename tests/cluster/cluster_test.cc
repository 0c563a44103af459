// The library on a three-node Galera cluster (scripts/test-galera): what one node writes is read
// through another when the host asks for it, a conflict between nodes answers false exactly when
// the update was not committed, and a node that dies during a batch of statements leaves the
// survivors with whole statements only.  The library is reached through its exports, on
// connections of the MySQL support component; what the nodes hold is read back directly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cmdsql/mysql_support.h"
#include "robustness/host.h"
#include "support/library.h"
#include "support/test_db.h"

namespace cmdsql::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

std::string requireEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(name +
                             " is not set: run this test through ctest, which starts "
                             "the cluster");
  }
  return value;
}

// Node n of the cluster, with the login of the tests.
ServerSettings node(int n) {
  ServerSettings s = ServerSettings::fromEnvironment();
  s.socket = requireEnv("CMDSQL_GALERA_SOCKET_" + std::to_string(n));
  s.port =
      static_cast<unsigned int>(std::stoul(requireEnv("CMDSQL_GALERA_PORT_" + std::to_string(n))));
  return s;
}

// A direct client of node n that waits for the cluster before each read, so that it sees every
// transaction committed anywhere before the read began.
struct NodeClient : TestDatabase {
  explicit NodeClient(int n) : TestDatabase(node(n)) { exec("set session wsrep_sync_wait=1"); }
};

// scripts/test-galera kill|restart N on the cluster of this run.
void clusterAction(const std::string& action, int n) {
  const std::string command = std::string(CMDSQL_SCRIPTS_DIR "/test-galera ") + action + " " +
                              std::to_string(n) + " '" + requireEnv("CMDSQL_GALERA_DIR") + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error(command + " failed");
}

bool runs(int32_t connection, const char* sql) {
  return cmdsql_mysql_execute_statement(connection, sql, std::char_traits<char>::length(sql)) == 1;
}

void report(const std::string& figures) {
  std::cout << "[ figures  ] " << figures << std::endl;
}

// A write and an insert, then an update, through node 1; each read at once through node 2.
// Returns the reads that did not see the write yet.
int staleReads(Library& lib, int32_t writer, int32_t reader, int rounds) {
  int stale = 0;
  for (int round = 1; round <= rounds; ++round) {
    const std::string id = std::to_string(round);
    const std::string write = "{&I&cl_seen.id&" + id + "};{&I&cl_seen.v&" + id + "}";
    EXPECT_EQ(lib.write(writer, write.c_str(), ""), 1);
    EXPECT_EQ(lib.executeInserts(writer), 1);
    const std::string count = "{&R&select count(*) from cl_seen where id=" + id + "}";
    if (std::string(lib.read(count.c_str(), reader)) != "1") ++stale;
    const std::string update = "{&U&cl_seen.v&" + id + "&id=0}";
    EXPECT_EQ(lib.update(writer, update.c_str(), ""), 1);
    if (std::string(lib.read("{&R&select v from cl_seen where id=0}", reader)) != id) ++stale;
  }
  return stale;
}

TEST(Cluster, ReadsThroughAnotherNodeSeeEveryWriteWhenTheHostAsksToWait) {
  NodeClient db(1);
  Library lib;
  HostConnection writer(node(1));
  HostConnection waiting(node(2));
  HostConnection plain(node(2));
  ASSERT_TRUE(runs(waiting.handle(), "set session wsrep_sync_wait=1"));
  constexpr int kRounds = 1000;

  db.exec("drop table if exists cl_seen; create table cl_seen (id int primary key, v int)");
  db.exec("insert into cl_seen values (0, 0)");
  const int withWait = staleReads(lib, writer.handle(), waiting.handle(), kRounds);
  db.exec("truncate table cl_seen; insert into cl_seen values (0, 0)");
  const int withoutWait = staleReads(lib, writer.handle(), plain.handle(), kRounds);
  report("stale reads with wsrep_sync_wait=1: " + std::to_string(withWait) + " of " +
         std::to_string(2 * kRounds) + "; without: " + std::to_string(withoutWait) + " of " +
         std::to_string(2 * kRounds));
  EXPECT_EQ(withWait, 0);
  // Every row is on every node in the end.
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(NodeClient(n).value("select count(*) from cl_seen"), std::to_string(kRounds + 1));
  }
  db.exec("drop table cl_seen");
}

// Each host has a library of its own: a copy of the file, loaded apart, as in two processes.
class TwoHosts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cmdsql-cluster.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A copy of the library whose trace goes to `trace`; the trace setting is read on the first
  // call, made here, before any thread starts.
  std::unique_ptr<Library> libraryTracingTo(const std::string& name, const fs::path& trace) {
    const fs::path copy = dir_ / (name + ".so");
    fs::copy_file(CMDSQL_LIBRARY_PATH, copy);
    setenv("CMDSQL_TRACE", trace.c_str(), 1);
    auto lib = std::make_unique<Library>(copy.string());
    lib->setVariables("");
    unsetenv("CMDSQL_TRACE");
    return lib;
  }

  fs::path dir_;
};

int linesWith(const fs::path& file, const std::string& text) {
  std::ifstream in(file);
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

// Two hosts update the same rows at the same time, one through node 1, one through node 2.  A
// trigger logs every row an update changed; the log (replicated like the rows) must hold exactly
// the updates that answered true, each with all of its rows, on every node.
TEST_F(TwoHosts, ConflictingUpdatesAnswerFalseExactlyWhenTheyWereNotCommitted) {
  NodeClient db(1);
  db.exec(
      "drop table if exists cl_rows, cl_log;"
      "create table cl_rows (id int primary key, tag varchar(20));"
      "insert into cl_rows select seq, '' from seq_1_to_5;"
      "create table cl_log (seq int auto_increment primary key, id int, tag varchar(20));"
      "create trigger cl_rows_logged after update on cl_rows for each row "
      "insert into cl_log (id, tag) values (new.id, new.tag)");
  constexpr int kRounds = 300;
  struct Host {
    std::unique_ptr<Library> lib;
    std::unique_ptr<HostConnection> connection;
    fs::path trace;
    std::set<std::string> committed;
    int answeredFalse = 0;
  };
  Host hosts[2];
  for (int h = 0; h < 2; ++h) {
    hosts[h].trace = dir_ / ("trace-" + std::to_string(h + 1));
    hosts[h].lib = libraryTracingTo("host" + std::to_string(h + 1), hosts[h].trace);
    hosts[h].connection = std::make_unique<HostConnection>(node(h + 1));
  }
  std::vector<std::thread> threads;
  for (int h = 0; h < 2; ++h) {
    threads.emplace_back([&host = hosts[h], h] {
      for (int round = 1; round <= kRounds; ++round) {
        const std::string tag = "h" + std::to_string(h + 1) + "-" + std::to_string(round);
        if (host.lib->update(host.connection->handle(), "{&U&cl_rows.tag&x&id<=5}", tag.c_str()) ==
            1) {
          host.committed.insert(tag);
        } else {
          ++host.answeredFalse;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();

  std::set<std::string> answeredTrue = hosts[0].committed;
  answeredTrue.insert(hosts[1].committed.begin(), hosts[1].committed.end());
  for (int n = 1; n <= 3; ++n) {
    NodeClient reader(n);
    std::set<std::string> logged;
    for (const auto& row : reader.rows("select tag, count(*) from cl_log group by tag")) {
      logged.insert(row[0]);
      EXPECT_EQ(row[1], "5") << "update " << row[0] << " on node " << n;
    }
    EXPECT_EQ(logged, answeredTrue) << "node " << n;
  }
  for (int h = 0; h < 2; ++h) {
    // Each false is a conflict the server reported, and the trace says so.
    EXPECT_EQ(linesWith(hosts[h].trace, "error 1213"), hosts[h].answeredFalse) << "host " << h + 1;
  }
  report("conflicting updates: host 1 " + std::to_string(hosts[0].committed.size()) +
         " committed, " + std::to_string(hosts[0].answeredFalse) + " answered false; host 2 " +
         std::to_string(hosts[1].committed.size()) + " committed, " +
         std::to_string(hosts[1].answeredFalse) + " answered false; " + std::to_string(kRounds) +
         " rounds each");
  db.exec("drop table cl_rows, cl_log");
}

// A batch of 200 updates through node 1, each a little slow, so that a node can die during it.
class KilledNode : public ::testing::Test {
 protected:
  static constexpr int kStatements = 200;
  static constexpr const char* kValue = "written by the batch";

  void SetUp() override {
    NodeClient db(1);
    db.exec(
        "drop table if exists cl_batch;"
        "create table cl_batch (id int primary key, payload varchar(40), check_id int);"
        "insert into cl_batch select seq, '', seq from seq_1_to_200");
    for (int i = 1; i <= kStatements; ++i) {
      if (i > 1) command_ += ";";
      command_ += "{&U&cl_batch.payload&x&id=" + std::to_string(i) + " and sleep(0.01)=0}";
    }
  }

  // Runs the batch through `connection` and, once `watched` holds `after` updated rows, kills
  // node `victim`.  Returns the batch's answer.
  int32_t batchKilling(int32_t connection, int victim, TestDatabase& watched, int after) {
    int32_t answer = -1;
    std::thread batch([&] { answer = lib_.update(connection, command_.c_str(), kValue); });
    try {
      const std::string done = updated();
      for (int i = 0; i < 2000; ++i) {
        if (std::stoi(watched.value(done).value_or("0")) >= after) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      clusterAction("kill", victim);
    } catch (...) {
      batch.join();
      throw;
    }
    batch.join();
    return answer;
  }

  static std::string updated() {
    return std::string("select count(*) from cl_batch where payload='") + kValue + "'";
  }

  Library lib_;
  std::string command_;
};

TEST_F(KilledNode, ANodeTheHostIsNotConnectedToDiesDuringABatch) {
  HostConnection host(node(1));
  TestDatabase watched(node(1));
  const auto start = std::chrono::steady_clock::now();
  const int32_t answer = batchKilling(host.handle(), 3, watched, 20);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answer, 1);
  // Each statement takes 10 ms; the rest is the pause while the survivors notice the loss.
  report("other node killed: the batch of " + std::to_string(kStatements) + " answered " +
         std::to_string(answer) + " after " + std::to_string(took.count()) + " s");
  for (int n : {1, 2}) EXPECT_EQ(NodeClient(n).value(updated()), "200") << "node " << n;
  clusterAction("restart", 3);
  EXPECT_EQ(NodeClient(3).value(updated()), "200");
}

// Whatever the survivors hold is a prefix of the batch, each statement whole: it committed on
// its own before the node died, or not at all.
void expectPrefix(TestDatabase& db, int& rows, const std::string& where) {
  const Rows r = db.rows(
      "select count(*), coalesce(max(id), 0), sum(payload not in ('', 'written by the batch')),"
      " sum(id <> check_id) from cl_batch where payload <> ''");
  ASSERT_EQ(r.size(), 1u);
  rows = std::stoi(r[0][0]);
  EXPECT_EQ(r[0][1], r[0][0]) << where << ": the updated rows are not the first ones";
  EXPECT_EQ(r[0][2], rows == 0 ? "NULL" : "0") << where << ": a torn value";
  EXPECT_EQ(r[0][3], rows == 0 ? "NULL" : "0") << where << ": a changed row id";
}

TEST_F(KilledNode, TheNodeTheHostIsConnectedToDiesDuringABatch) {
  const int32_t answer = [&] {
    HostConnection host(node(1));
    TestDatabase watched(node(2));
    return batchKilling(host.handle(), 1, watched, 20);
  }();
  EXPECT_EQ(answer, 0);

  int survivors[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    NodeClient db(i + 2);
    expectPrefix(db, survivors[i], "node " + std::to_string(i + 2));
  }
  EXPECT_EQ(survivors[0], survivors[1]);
  EXPECT_GE(survivors[0], 20);
  EXPECT_LT(survivors[0], kStatements);
  report("connected node killed: the survivors hold the first " + std::to_string(survivors[0]) +
         " of " + std::to_string(kStatements) + " updates");

  // The host goes on with a new connection to another node.
  HostConnection other(node(2));
  EXPECT_EQ(std::string(lib_.read(("{&R&" + updated() + "}").c_str(), other.handle())),
            std::to_string(survivors[0]));

  clusterAction("restart", 1);
  int rejoined = 0;
  NodeClient db(1);
  expectPrefix(db, rejoined, "node 1 after its restart");
  EXPECT_EQ(rejoined, survivors[0]);
  db.exec("drop table cl_batch");
}

}  // namespace
}  // namespace cmdsql::test
