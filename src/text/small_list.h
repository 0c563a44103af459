// A list that holds its first few items in place and moves to the heap only beyond them, for the
// handful of names, values or pieces a typical command has: no allocation for those.
#ifndef CMDSQL_TEXT_SMALL_LIST_H_
#define CMDSQL_TEXT_SMALL_LIST_H_

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace cmdsql {

template <typename T, std::size_t N>
class SmallList {
 public:
  void push_back(T item) {
    if (!spilled_ && size_ < N) {
      inPlace_[size_++] = std::move(item);
      return;
    }
    if (!spilled_) {
      heap_.reserve(2 * N);
      for (std::size_t i = 0; i < size_; ++i) heap_.push_back(std::move(inPlace_[i]));
      spilled_ = true;
    }
    heap_.push_back(std::move(item));
    ++size_;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return spilled_ ? heap_.data() : inPlace_.data(); }
  T* end() { return begin() + size_; }
  const T* begin() const { return spilled_ ? heap_.data() : inPlace_.data(); }
  const T* end() const { return begin() + size_; }
  T& operator[](std::size_t i) { return begin()[i]; }
  const T& operator[](std::size_t i) const { return begin()[i]; }
  T& back() { return begin()[size_ - 1]; }

 private:
  std::array<T, N> inPlace_{};
  std::vector<T> heap_;
  std::size_t size_ = 0;
  bool spilled_ = false;
};

}  // namespace cmdsql

#endif  // CMDSQL_TEXT_SMALL_LIST_H_
