// A record array read and filled as strings, so that a test compares its
// contents in one expression.
#pragma once

#include <string>
#include <vector>

#include "rules/data.h"

inline std::vector<std::string> Items(const DATA& d) {
  std::vector<std::string> out;
  for (int i = 0; i < d.count; ++i)
    out.emplace_back(static_cast<const char*>(d.items[i].data), d.items[i].size);
  return out;
}

inline void Fill(DATA& d, const std::vector<std::string>& items) {
  for (const std::string& s : items) d.Add(const_cast<char*>(s.data()), s.size());
}
