// A map from texts that stand elsewhere (views) to small values, for the names of one command:
// a few are compared one by one, which costs no allocation; many go into an open-addressed table
// of their places, so that a command of many distinct names costs time linear in its length and
// one probe per lookup.
#ifndef CMDSQL_TEXT_VIEW_MAP_H_
#define CMDSQL_TEXT_VIEW_MAP_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "text/small_list.h"

namespace cmdsql {

template <typename Value>
class ViewMap {
 public:
  // The value of `key`, or null.  Valid until the next add.
  const Value* find(std::string_view key) const {
    if (slots_.empty()) {
      for (const Entry& entry : entries_) {
        if (entry.key == key) return &entry.value;
      }
      return nullptr;
    }
    const std::size_t hash = std::hash<std::string_view>()(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
      // The slot's tag is checked before the entry is touched, so that a miss costs no look at
      // the entries, which lie elsewhere in memory.
      if (tagOf(slots_[slot]) != tagOf(hash)) continue;
      const Entry& entry = entries_[indexOf(slots_[slot])];
      if (entry.key == key) return &entry.value;
    }
    return nullptr;
  }

  bool empty() const { return entries_.empty(); }

  // Adds a key that is not in the map; the text it views must outlive the map.
  void add(std::string_view key, Value value) {
    const std::size_t hash = entries_.size() >= kListed ? std::hash<std::string_view>()(key) : 0;
    entries_.push_back({key, hash, std::move(value)});
    if (entries_.size() <= kListed) return;
    if (slots_.empty()) {
      for (Entry& entry : entries_) entry.hash = std::hash<std::string_view>()(entry.key);
    }
    if (2 * entries_.size() > slots_.size()) {
      grow();
    } else {
      place(entries_.size() - 1);
    }
  }

 private:
  static constexpr std::size_t kListed = 8;

  struct Entry {
    std::string_view key;
    std::size_t hash;
    Value value{};
  };

  // A slot holds the upper half of the entry's hash and 1 + its index; 0 is a free slot.
  static uint32_t tagOf(uint64_t slotOrHash) { return static_cast<uint32_t>(slotOrHash >> 32); }
  static std::size_t indexOf(uint64_t slot) { return static_cast<uint32_t>(slot) - 1; }

  void place(std::size_t index) {
    const std::size_t mask = slots_.size() - 1;
    const uint64_t hash = entries_[index].hash;
    std::size_t slot = hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = (static_cast<uint64_t>(tagOf(hash)) << 32) | static_cast<uint32_t>(index + 1);
  }

  void grow() {
    slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) place(i);
  }

  SmallList<Entry, kListed> entries_;
  std::vector<uint64_t> slots_;
};

}  // namespace cmdsql

#endif  // CMDSQL_TEXT_VIEW_MAP_H_
