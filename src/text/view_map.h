// A map from texts that stand elsewhere (views) to small values, for the names of one command:
// a few are compared one by one, which costs no allocation; many are hashed, so that a command of
// many distinct names costs time linear in its length.
#ifndef CMDSQL_TEXT_VIEW_MAP_H_
#define CMDSQL_TEXT_VIEW_MAP_H_

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cmdsql {

template <typename Value>
class ViewMap {
 public:
  // The value of `key`, or null.  Valid until the next add.
  const Value* find(std::string_view key) const {
    if (!index_.empty()) {
      const auto found = index_.find(key);
      return found == index_.end() ? nullptr : &entries_[found->second].second;
    }
    for (const auto& entry : entries_) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }

  // Adds a key that is not in the map; the text it views must outlive the map.
  void add(std::string_view key, Value value) {
    entries_.emplace_back(key, std::move(value));
    if (entries_.size() == kListed + 1) {
      index_.reserve(2 * entries_.size());
      for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    } else if (entries_.size() > kListed + 1) {
      index_.emplace(key, entries_.size() - 1);
    }
  }

 private:
  static constexpr std::size_t kListed = 8;
  std::vector<std::pair<std::string_view, Value>> entries_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace cmdsql

#endif  // CMDSQL_TEXT_VIEW_MAP_H_
