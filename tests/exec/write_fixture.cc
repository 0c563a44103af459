/*
 * Stands between the library and the real database operations: a table of forwarding lambdas logs
 * a call, then hands it to the default operations and returns their answer. The lambdas capture
 * nothing, so they find the log through the static active pointer, which the recorder's
 * constructor sets and its destructor clears. The log is later filtered into statement batches and
 * column type lookups. In the fixture the recorder is a member, so it is already installed when
 * SetUp resets the library state.
 */
#include "write_fixture.h"

#include <cstdlib>
#include <stdexcept>

#include "cmdsql/mysql_support.h"
#include "db/operations.h"
#include "text/text.h"

namespace cmdsql::test {

HostConnection::HostConnection() {
  const ServerSettings s = ServerSettings::fromEnvironment();
  handle_ = cmdsql_mysql_connect(nullptr, 0, s.user.c_str(), s.password.c_str(), s.database.c_str(),
                                 s.socket.c_str());
  // Handle 0 means the connection failed. Throwing here leaves no object behind, so the destructor
  // never disconnects a handle that was not opened.
  if (handle_ == 0) {
    throw std::runtime_error(std::string("cannot connect: ") + cmdsql_mysql_last_error(0));
  }
}

HostConnection::~HostConnection() {
  cmdsql_mysql_disconnect(handle_);
}

OperationRecorder* OperationRecorder::active = nullptr;

namespace {

// Record set handles are also kept in the connection field, as for "read" and "free". The text is
// copied because the caller's view may end before the log is examined.
void record(std::string what, ConnectionHandle connection, std::string_view sql = {}) {
  if (OperationRecorder::active != nullptr) {
    OperationRecorder::active->calls_.push_back({std::move(what), connection, std::string(sql)});
  }
}

// Asks for the defaults, not the installed operations, which would lead back into the recording
// lambdas without end.
const db::Operations& real() {
  return db::defaultOperations();
}

const db::Operations kRecording = {
    [](ConnectionHandle c, std::string_view sql) {
      record("execute", c, sql);
      return real().executeStatement(c, sql);
    },
    [](ConnectionHandle c) {
      record("store", c);
      return real().storeResult(c);
    },
    [](RecordSetHandle r, int index, std::string& out) {
      record("read", r);
      return real().readFieldTextAt(r, index, out);
    },
    [](RecordSetHandle r, std::string_view name, std::string& out) {
      record("read", r, name);
      return real().readFieldTextNamed(r, name, out);
    },
    [](RecordSetHandle r, int index, std::string& out) {
      record("read", r);
      return real().readFieldBytes(r, index, out);
    },
    [](RecordSetHandle r) {
      record("free", r);
      real().freeResult(r);
    },
    [](ConnectionHandle c) {
      record("begin", c);
      real().beginStatement(c);
    },
    [](ConnectionHandle c) {
      record("end", c);
      real().endBatch(c);
    },
    [](ConnectionHandle c, std::string_view text) {
      record("escape", c, text);
      return real().escapeText(c, text);
    },
    [](RecordSetHandle r, int index) {
      record("column-is-blob", r);
      return real().columnIsBlob(r, index);
    },
};

bool isTypeQuery(const RecordedCall& call) {
  // Positions count from 1, so a result of 1 means the statement begins with these words, in
  // either letter case.
  return call.what == "execute" && findText(call.sql, "show columns from ", 1, true) == 1;
}

}  // namespace

std::vector<std::string> OperationRecorder::typeQueries() const {
  std::vector<std::string> result;
  for (const RecordedCall& call : calls_) {
    if (isTypeQuery(call)) result.push_back(call.sql);
  }
  return result;
}

OperationRecorder::OperationRecorder() {
  // Set before the table is installed, so the first forwarded call already has a log. One recorder
  // at a time, as there is a single pointer.
  active = this;
  db::setOperations(kRecording);
}

OperationRecorder::~OperationRecorder() {
  db::setOperations(db::defaultOperations());
  active = nullptr;
}

// With begin, escape, execute "insert ..." and end logged, this gives "begin", "insert ...",
// "end".
std::vector<std::string> OperationRecorder::batch() const {
  std::vector<std::string> result;
  for (const RecordedCall& call : calls_) {
    if (call.what == "begin" || call.what == "end") {
      result.push_back(call.what);
    } else if (call.what == "execute" && !isTypeQuery(call)) {
      result.push_back(call.sql);
    }
  }
  return result;
}

void WriteTest::SetUp() {
  resetLibraryState();
  // Every statement passes function-name translation, which needs a dictionary it can open.
  setenv("CMDSQL_DICTIONARY", CMDSQL_SAMPLE_DICTIONARY, 1);
  unsetenv("CMDSQL_DICTIONARY_PASSWORD");
}

}  // namespace cmdsql::test
