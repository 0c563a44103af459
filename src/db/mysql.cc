#include "db/mysql.h"

#include "db/operations.h"

namespace cmdsql::db {
namespace {

Operations& operationsInForce() {
  static Operations operations = defaultOperations();
  return operations;
}

}  // namespace

const Operations& currentOperations() {
  return operationsInForce();
}

void setOperations(const Operations& operations) {
  operationsInForce() = operations;
}

bool executeStatement(ConnectionHandle connection, std::string_view sql) {
  return operationsInForce().executeStatement(connection, sql);
}

RecordSetHandle storeResult(ConnectionHandle connection) {
  return operationsInForce().storeResult(connection);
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
  if (escaped.empty() && !text.empty()) return std::nullopt;
  return escaped;
}

}  // namespace cmdsql::db
