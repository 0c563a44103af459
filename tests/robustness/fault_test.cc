// Faults of the server while the library works: the server stopped in the middle of an update
// batch and of an insert batch, a connection killed from the server's side, and handles that the
// host has already freed or disconnected.  The executors report false, nothing crashes or hangs,
// and later calls on a new connection work.
//
// The test runs a server of its own, since it stops it.  A batch is held in its middle, so that no
// timing is guessed: its UPDATE or INSERT on table `locked` waits for the write lock another
// session holds, or its column type lookup on table `pending` waits for the metadata lock of a
// CREATE TABLE ... SELECT that a third session keeps from finishing.  The fault strikes once the
// watcher sees that very statement waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "cmdsql/mysql_support.h"
#include "robustness/host.h"
#include "support/library.h"
#include "support/test_db.h"

namespace cmdsql::test {
namespace {

// The program's own server, started with the first test that needs it and stopped at exit.
OwnServer& ownServer() {
  static OwnServer* server = [] {
    auto* s = new OwnServer;
    s->start();
    std::atexit([] { delete &ownServer(); });
    return s;
  }();
  return *server;
}

// A restart begins with an empty database.
void restartServer() {
  ownServer().start();
}

enum class Fault { StopServer, KillConnection, KillStatement };

class Faults : public ::testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    ownServer();
    createTables();
  }

  static void createTables() {
    TestDatabase db;
    db.exec(
        "drop table if exists before_lock, locked, after_lock, pending;"
        "create table before_lock (id int primary key, a int);"
        "create table locked (id int primary key, a int);"
        "create table after_lock (id int primary key, a int);"
        "insert into before_lock values (1, 0); insert into locked values (1, 0);"
        "insert into after_lock values (1, 0)");
  }

  // Runs `batch` on a new host connection while table `locked` is write-locked and table
  // `pending` is being created by sessions of their own; once the batch's statement that begins
  // with `waitingStatement` waits for its lock, strikes the fault, then lets both locks go.
  // Returns the batch's result.
  int32_t strikeDuringBatch(Fault fault, const std::string& waitingStatement,
                            const std::function<int32_t(int32_t)>& batch) {
    HostConnection conn;
    const std::string id = lib.read("{&R&select connection_id()}", conn.handle());
    EXPECT_NE(id, "");
    TestDatabase watcher;
    auto locker = std::make_unique<TestDatabase>();
    locker->exec("lock tables locked write");
    auto holder = std::make_unique<TestDatabase>();
    EXPECT_EQ(holder->value("select get_lock('cmdsql_pending', 0)"), "1");
    std::future<void> creation = std::async(std::launch::async, [] {
      TestDatabase creator;
      creator.exec("create table pending (a int) select get_lock('cmdsql_pending', 600) as b");
    });
    waitFor(watcher, "info like 'create table pending %' and state='User lock'");
    std::future<int32_t> result = std::async(std::launch::async, batch, conn.handle());
    const bool waiting = waitFor(watcher,
                                 "id=" + id + " and info like '" + waitingStatement +
                                     "%' and state='Waiting for table metadata lock'",
                                 &result);
    if (!waiting) {
      ADD_FAILURE() << "the batch ended before its statement " << waitingStatement << "waited";
    } else if (fault == Fault::StopServer) {
      ownServer().stop();
    } else {
      const std::string victim =
          watcher.value("select info from information_schema.processlist where id=" + id)
              .value_or("");
      watcher.exec((fault == Fault::KillConnection ? "kill " : "kill query ") + id);
      EXPECT_EQ(victim.rfind(waitingStatement, 0), 0u) << victim;
    }
    int32_t r = result.get();
    if (r == 0) {
      EXPECT_STRNE(cmdsql_mysql_last_reason(), "") << "a failure without a reason";
    }
    if (waiting && fault == Fault::StopServer) {
      try {
        creation.get();
      } catch (const std::exception&) {  // the server went away under it
      }
      restartServer();
      createTables();
    } else {
      locker.reset();
      holder.reset();
      creation.get();
    }
    return r;
  }

  // Waits until a session of the server matches `condition` on information_schema.processlist;
  // false when `running` ended first.
  static bool waitFor(TestDatabase& watcher, const std::string& condition,
                      const std::future<int32_t>* running = nullptr) {
    const std::string count =
        "select count(*) from information_schema.processlist where " + condition;
    while (watcher.value(count) != "1") {
      if (running != nullptr &&
          running->wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
        return watcher.value(count) == "1";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // After the fault, the library works on a new connection.
  void expectWorkingOnANewConnection() {
    HostConnection fresh;
    EXPECT_STREQ(lib.read("{&R&select 1+1}", fresh.handle()), "2");
    EXPECT_EQ(lib.update(fresh.handle(), "{&U&locked.a&5&id=1}", ""), 1);
    EXPECT_EQ(lib.write(fresh.handle(), "{&I&after_lock.id&2};{&I&after_lock.a&6}", ""), 1);
    EXPECT_EQ(lib.executeInserts(fresh.handle()), 1);
    TestDatabase db;
    EXPECT_EQ(db.value("select a from locked where id=1"), "5");
    EXPECT_EQ(db.value("select a from after_lock where id=2"), "6");
  }

  Library lib;
};

TEST_P(Faults, InTheMiddleOfAnUpdateBatch) {
  int32_t result = strikeDuringBatch(GetParam(), "update locked set ", [this](int32_t connection) {
    return lib.update(
        connection, "{&U&before_lock.a&1&id=1};{&U&locked.a&1&id=1};{&U&after_lock.a&1&id=1}", "");
  });
  EXPECT_EQ(result, 0);
  if (GetParam() == Fault::KillConnection) {
    // The server lived on: the statement before the fault stayed done, the others never ran.
    TestDatabase db;
    EXPECT_EQ(db.value("select a from before_lock"), "1");
    EXPECT_EQ(db.value("select a from locked"), "0");
    EXPECT_EQ(db.value("select a from after_lock"), "0");
  }
  expectWorkingOnANewConnection();
}

TEST_P(Faults, InTheMiddleOfAnInsertBatch) {
  int32_t result =
      strikeDuringBatch(GetParam(), "INSERT into locked set ", [this](int32_t connection) {
        EXPECT_EQ(lib.write(connection,
                            "{&I&before_lock.id&2};{&I&locked.id&2};{&I&after_lock.id&3}", ""),
                  1);
        return lib.executeInserts(connection);
      });
  EXPECT_EQ(result, 0);
  if (GetParam() == Fault::KillConnection) {
    TestDatabase db;
    EXPECT_EQ(db.value("select count(*) from before_lock"), "2");
    EXPECT_EQ(db.value("select count(*) from locked"), "1");
    EXPECT_EQ(db.value("select count(*) from after_lock"), "1");
  }
  // Whatever failed is gone from the buffer: an empty batch on the new connection.
  HostConnection fresh;
  EXPECT_EQ(lib.executeInserts(fresh.handle()), 1);
  expectWorkingOnANewConnection();
}

TEST_P(Faults, ConnectionLostBetweenCalls) {
  HostConnection conn;
  const std::string id = lib.read("{&R&select connection_id()}", conn.handle());
  if (GetParam() == Fault::StopServer) {
    ownServer().stop();
  } else {
    TestDatabase().exec("kill " + id);
  }
  // Every export on the dead connection gives its failure result.
  EXPECT_STREQ(lib.read("{&R&select 1}", conn.handle()), "");
  EXPECT_STRNE(cmdsql_mysql_last_reason(), "") << "the read failed without a reason";
  EXPECT_EQ(lib.update(conn.handle(), "{&U&locked.a&9&id=1}", ""), 0);  // the type lookup failed
  EXPECT_STRNE(cmdsql_mysql_last_reason(), "") << "the update failed without a reason";
  EXPECT_EQ(lib.write(conn.handle(), "{&I&locked.id&9}", ""), 1);
  EXPECT_EQ(lib.executeInserts(conn.handle()), 0);
  EXPECT_STRNE(cmdsql_mysql_last_reason(), "") << "the inserts failed without a reason";
  int32_t length = -1;
  lib.readPhoto("{&R&select 1}", conn.handle(), &length);
  if (GetParam() == Fault::StopServer) {
    restartServer();
    createTables();
  }
  expectWorkingOnANewConnection();
  EXPECT_EQ(TestDatabase().value("select count(*) from locked where a=9 or id=9"), "0");
}

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::StopServer:
      return "ServerStopped";
    case Fault::KillConnection:
      return "ConnectionKilled";
    case Fault::KillStatement:
      return "StatementKilled";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(, Faults, ::testing::Values(Fault::StopServer, Fault::KillConnection),
                         [](const auto& info) { return faultName(info.param); });

// The fault strikes the column type lookup of an update's statement: whether the column exists is
// unknown then, so the statement is not sent and counts as failed.  When only the lookup was
// killed, the connection lives on and the statements after it still run.
class LookupFaults : public Faults {};

TEST_P(LookupFaults, OnTheTypeLookupOfAnUpdateBatch) {
  int32_t result =
      strikeDuringBatch(GetParam(), "show columns from pending like ", [this](int32_t connection) {
        return lib.update(connection,
                          "{&U&before_lock.a&1&id=1};{&U&pending.a&1&b=1};{&U&after_lock.a&1&id=1}",
                          "");
      });
  EXPECT_EQ(result, 0);
  if (GetParam() != Fault::StopServer) {
    TestDatabase db;
    EXPECT_EQ(db.value("select a from before_lock"), "1");
    EXPECT_EQ(db.value("select a from pending"), std::nullopt);  // created after, never updated
    EXPECT_EQ(db.value("select a from after_lock"), GetParam() == Fault::KillStatement ? "1" : "0");
  }
  expectWorkingOnANewConnection();
}

INSTANTIATE_TEST_SUITE_P(, LookupFaults,
                         ::testing::Values(Fault::StopServer, Fault::KillConnection,
                                           Fault::KillStatement),
                         [](const auto& info) { return faultName(info.param); });

// Handles the host has already released are refused like 0: nothing is read or run through them.
class ReleasedHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    ownServer();
    TestDatabase().exec(
        "drop table if exists kept; create table kept (id int primary key, a int);"
        "insert into kept values (1, 0)");
  }
  Library lib;
};

TEST_F(ReleasedHandles, DisconnectedConnectionIsRefused) {
  HostConnection conn;
  const int32_t stale = conn.handle();
  ASSERT_STREQ(lib.read("{&R&select 1}", stale), "1");
  conn.close();
  EXPECT_STREQ(lib.read("{&R&select 1}", stale), "");
  EXPECT_EQ(lib.update(stale, "{&U&kept.a&5&id=1}", ""), 0);  // the type lookup failed
  EXPECT_EQ(lib.write(stale, "{&I&kept.id&5}", ""), 1);
  EXPECT_EQ(lib.executeInserts(stale), 0);
  TestDatabase db;
  EXPECT_EQ(db.value("select a from kept where id=1"), "0");
  EXPECT_EQ(db.value("select count(*) from kept"), "1");
  HostConnection fresh;  // a new connection never gets the old number
  EXPECT_NE(fresh.handle(), stale);
  EXPECT_STREQ(lib.read("{&R&select 1}", stale), "");
}

TEST_F(ReleasedHandles, FreedRecordSetIsRefused) {
  HostConnection conn;
  const int32_t record = cmdsql_mysql_query(conn.handle(), "select 'secret' as a");
  ASSERT_NE(record, 0);
  ASSERT_EQ(lib.setRecord(record), 1);
  ASSERT_STREQ(lib.read("{&R&select '\xc8\xa1\xd7\xd6\xb6\xce\xd6\xb5(a)'}", conn.handle()),
               "secret");  // 取字段值(a)
  cmdsql_mysql_free(record);
  // The field read fails: the reference stays as written, the old value is not read.
  EXPECT_STREQ(lib.read("{&R&select '\xc8\xa1\xd7\xd6\xb6\xce\xd6\xb5(a)'}", conn.handle()),
               "\xc8\xa1\xd7\xd6\xb6\xce\xd6\xb5(a)");
  // Nor after the connection that produced it is gone.
  conn.close();
  HostConnection fresh;
  EXPECT_STREQ(lib.read("{&R&select '\xc8\xa1\xd7\xd6\xb6\xce\xd6\xb5(a)'}", fresh.handle()),
               "\xc8\xa1\xd7\xd6\xb6\xce\xd6\xb5(a)");
}

}  // namespace
}  // namespace cmdsql::test
