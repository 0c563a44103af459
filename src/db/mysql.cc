#include "db/mysql.h"

#include "boundary/reason.h"
#include "db/operations.h"

namespace cmdsql::db {
namespace {

Operations& operationsInForce() {
  static Operations operations = defaultOperations();
  return operations;
}

// A failed operation gives a reason of its own, in case the binding gave none (the server's error
// comes first when it did): a call that fails because of it then says why, on every platform.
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
  const bool read = operationsInForce().readFieldTextAt(recordSet, index, out);
  return given(read, !read, "a query gave no row, or its value could not be read");
}

bool readFieldText(RecordSetHandle recordSet, std::string_view name, std::string& out) {
  const bool read = operationsInForce().readFieldTextNamed(recordSet, name, out);
  return given(read, !read, "a field of the current record could not be read");
}

bool readFieldBytes(RecordSetHandle recordSet, int index, std::string& out) {
  out.clear();
  const bool read = operationsInForce().readFieldBytes(recordSet, index, out);
  return given(read, !read, "a query gave no row, or its value could not be read");
}

bool appendFieldBytes(RecordSetHandle recordSet, int index, std::string& out) {
  const bool read = operationsInForce().readFieldBytes(recordSet, index, out);
  return given(read, !read, "a value could not be read whole");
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
