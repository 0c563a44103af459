// What the write-side tests share: a connection handle of the host's MySQL support component on
// the private server, a separate client for setting up tables and reading back what the server
// stored, and a recorder around the database operations that keeps every call made through them
// in order before passing it on to the real one.
#ifndef CMDSQL_TESTS_EXEC_WRITE_FIXTURE_H_
#define CMDSQL_TESTS_EXEC_WRITE_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "boundary/library_state.h"
#include "support/test_db.h"

namespace cmdsql::test {

// A connection opened through the support component (character set gbk), closed at the end.
class HostConnection {
 public:
  HostConnection();
  ~HostConnection();
  HostConnection(const HostConnection&) = delete;
  HostConnection& operator=(const HostConnection&) = delete;
  ConnectionHandle handle() const { return handle_; }

 private:
  ConnectionHandle handle_ = 0;
};

// One call made through the database operations.  `what` is "begin", "end", "execute",
// "escape", "store", "read" or "free"; `sql` the statement or the text escaped.
struct RecordedCall {
  std::string what;
  ConnectionHandle connection = 0;
  std::string sql;
};

// Installs itself around the default operations for its lifetime.
class OperationRecorder {
 public:
  OperationRecorder();
  ~OperationRecorder();
  OperationRecorder(const OperationRecorder&) = delete;
  OperationRecorder& operator=(const OperationRecorder&) = delete;

  const std::vector<RecordedCall>& calls() const { return calls_; }
  void clear() { calls_.clear(); }
  // The batch calls as "begin", "end" and the executed statements themselves, leaving out the
  // column type queries and their result reads.
  std::vector<std::string> batch() const;
  // The column type queries, in order.
  std::vector<std::string> typeQueries() const;

  static OperationRecorder* active;
  std::vector<RecordedCall> calls_;
};

// A fresh library state, the sample command dictionary, a host connection, a test client and a
// recorder.
class WriteTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { resetLibraryState(); }

  TestDatabase db;
  HostConnection host;
  OperationRecorder recorder;
};

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_EXEC_WRITE_FIXTURE_H_
