// What a rule list knows besides its records (the lines its file held that
// are no rules, the index of its names) is kept here, in a table beside the
// lists keyed by each list's address. A MYDATA must have exactly the size
// and layout of its DATA and add no fields, so it cannot hold them itself.
#pragma once

#include <mutex>
#include <unordered_map>
#include <utility>

class MYDATA;

template <class T>
class SideTable {
 public:
  // Held around every use of the table and of what it holds.
  std::mutex lock;

  // The list's value, null when it has none.
  T* Find(const MYDATA* list) {
    if (list == last_) return lastValue_;
    auto had = of_.find(list);
    if (had == of_.end()) return nullptr;
    last_ = list;
    lastValue_ = &had->second;
    return lastValue_;
  }

  // The list's value, made empty when it has none. It stays where it is
  // until Drop, whatever else is made or dropped.
  T& Of(const MYDATA* list) {
    if (list != last_) {
      lastValue_ = &of_[list];  // first: with no memory, the list asked last stays the one held
      last_ = list;
    }
    return *lastValue_;
  }

  void Drop(const MYDATA* list) {
    of_.erase(list);
    if (last_ == list) last_ = nullptr;
  }

  // Exchanges the two lists' values, either of which may be none, with no
  // allocation that could fail.
  void Exchange(const MYDATA* a, const MYDATA* b) {
    auto x = of_.find(a), y = of_.find(b);
    last_ = nullptr;
    if (x != of_.end() && y != of_.end()) {
      std::swap(x->second, y->second);
    } else if (x != of_.end() || y != of_.end()) {
      bool fromA = x != of_.end();
      auto node = of_.extract(fromA ? x : y);  // moved by its own node
      node.key() = fromA ? b : a;
      of_.insert(std::move(node));
    }
  }

 private:
  std::unordered_map<const MYDATA*, T> of_;
  // The list asked for last, nearly always the one.
  const MYDATA* last_ = nullptr;
  T* lastValue_ = nullptr;
};
