/*
 * Keeps connections and record sets alive behind integer handles, in one map guarded by one mutex.
 * Registration picks a free number, a lookup copies the shared pointer out under the lock, and
 * removal takes it out of the map. The destructors close or free the MySQL objects once the last
 * holder lets go.
 */
#include "support/handle_table.h"

#include <limits>
#include <mutex>
#include <unordered_map>
#include <variant>

namespace cmdsql::support {

Connection::~Connection() {
  if (owned && mysql != nullptr) mysql_close(mysql);
}

RecordSet::~RecordSet() {
  if (result != nullptr) mysql_free_result(result);
}

// The lengths belong to the current row only, so they are fetched anew with each row.
bool RecordSet::advance() {
  row = mysql_fetch_row(result);
  lengths = row != nullptr ? mysql_fetch_lengths(result) : nullptr;
  return row != nullptr;
}

namespace {

using Entry = std::variant<std::shared_ptr<Connection>, std::shared_ptr<RecordSet>>;

struct Table {
  std::mutex mutex;
  std::unordered_map<int32_t, Entry> entries;
  int32_t next = 1;
};

Table& table() {
  static Table t;
  return t;
}

int32_t add(Entry entry) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // Matters after the count has wrapped: once 2147483647 is issued, next is 1, and with 1 and 2
  // still in use the new handle is 3.
  while (t.entries.count(t.next) != 0) {
    t.next = t.next == std::numeric_limits<int32_t>::max() ? 1 : t.next + 1;
  }
  int32_t handle = t.next;
  t.next = t.next == std::numeric_limits<int32_t>::max() ? 1 : t.next + 1;
  t.entries.emplace(handle, std::move(entry));
  return handle;
}

template <typename T>
std::shared_ptr<T> find(int32_t handle) {
  if (handle == 0) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(handle);
  if (it == t.entries.end()) return nullptr;
  if (auto* p = std::get_if<std::shared_ptr<T>>(&it->second)) return *p;
  return nullptr;
}

template <typename T>
void remove(int32_t handle) {
  std::shared_ptr<T> released;  // released after the lock is dropped
  Table& t = table();
  {
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    if (it == t.entries.end()) return;
    auto* p = std::get_if<std::shared_ptr<T>>(&it->second);
    if (p == nullptr) return;
    // Moved out so that the destructor runs without the lock; mysql_close talks to the server and
    // would hold up other lookups.
    released = std::move(*p);
    t.entries.erase(it);
  }
}

}  // namespace

int32_t addConnection(std::shared_ptr<Connection> connection) {
  return add(std::move(connection));
}
int32_t addRecordSet(std::shared_ptr<RecordSet> recordSet) {
  return add(std::move(recordSet));
}

std::shared_ptr<Connection> findConnection(int32_t handle) {
  return find<Connection>(handle);
}
std::shared_ptr<RecordSet> findRecordSet(int32_t handle) {
  return find<RecordSet>(handle);
}

int32_t findConnectionHandle(const MYSQL* mysql) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // The map is keyed by handle, so finding a pointer takes a full scan.
  for (const auto& [handle, entry] : t.entries) {
    auto* p = std::get_if<std::shared_ptr<Connection>>(&entry);
    if (p != nullptr && (*p)->mysql == mysql) return handle;
  }
  return 0;
}

void removeConnection(int32_t handle) {
  remove<Connection>(handle);
}
void removeRecordSet(int32_t handle) {
  remove<RecordSet>(handle);
}

}  // namespace cmdsql::support
