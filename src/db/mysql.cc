#include "db/mysql.h"

#include "boundary/reason.h"
#include "db/operations.h"

namespace cmdsql::db {
namespace {

Operations& operationsInForce() {
  static Operations operations = defaultOperations();
  return operations;
}

// A statement that cannot be run, a result that cannot be stored and a value that cannot be
// escaped give a reason of their own, in case the binding gave none (the server's error comes
// first when it did): a call that fails because of them then says why, on every platform.  A
// field that cannot be read gives none: that is also how a query without rows answers, which
// the callers tell apart and explain.
template <typename Result>
Result given(Result result, bool failed, std::string_view why) {
  if (failed) reason::give(why);
  return result;
}

}  // namespace

const Operations& currentOperations() {
  return operationsInForce();
}

void setOperations(const Operations& operations) {
  operationsInForce() = operations;
}

bool executeStatement(ConnectionHandle connection, std::string_view sql) {
  const bool ran = operationsInForce().executeStatement(connection, sql);
  return given(ran, !ran, "a statement could not be run on the connection");
}

RecordSetHandle storeResult(ConnectionHandle connection) {
  const RecordSetHandle result = operationsInForce().storeResult(connection);
  return given(result, result == 0, "the result of a query could not be read");
}

bool readFieldText(RecordSetHandle recordSet, int index, std::string& out) {
  return operationsInForce().readFieldTextAt(recordSet, index, out);
}

bool readFieldText(RecordSetHandle recordSet, std::string_view name, std::string& out) {
  return operationsInForce().readFieldTextNamed(recordSet, name, out);
}

bool readFieldBytes(RecordSetHandle recordSet, int index, std::string& out) {
  out.clear();
  return operationsInForce().readFieldBytes(recordSet, index, out);
}

bool appendFieldBytes(RecordSetHandle recordSet, int index, std::string& out) {
  return operationsInForce().readFieldBytes(recordSet, index, out);
}

void freeResult(RecordSetHandle recordSet) {
  operationsInForce().freeResult(recordSet);
}

bool columnIsBlob(RecordSetHandle recordSet, int index) {
  return operationsInForce().columnIsBlob(recordSet, index);
}

void beginStatement(ConnectionHandle connection) {
  operationsInForce().beginStatement(connection);
}

void endBatch(ConnectionHandle connection) {
  operationsInForce().endBatch(connection);
}

std::optional<std::string> escapeText(ConnectionHandle connection, std::string_view text) {
  std::string escaped = operationsInForce().escapeText(connection, text);
  // Escaping never makes a text shorter: nothing in place of a text that was not empty is the
  // operation's failure.
  if (escaped.empty() && !text.empty()) {
    reason::give("a value could not be escaped for its statement (the connection may be lost)");
    return std::nullopt;
  }
  return escaped;
}

}  // namespace cmdsql::db
