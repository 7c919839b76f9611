// A record array read and filled as strings, so that a test compares its
// contents in one expression, and a rule added to a rule list.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "rules/data.h"
#include "rules/mydata.h"

inline std::vector<std::string> Items(const DATA& d) {
  std::vector<std::string> out;
  for (int i = 0; i < d.count; ++i) out.emplace_back(static_cast<const char*>(d.items[i].data), d.items[i].size);
  return out;
}

inline void Fill(DATA& d, const std::vector<std::string>& items) {
  for (const std::string& s : items) d.Add(const_cast<char*>(s.data()), s.size());
}

inline void AddRule(MYDATA& m, const std::string& name, DWORD mask) {
  ENTRY e;
  memset(&e, 0, sizeof e);
  ASSERT_LT(name.size(), sizeof e.name);
  memcpy(e.name, name.c_str(), name.size() + 1);
  e.mask = mask;
  ASSERT_GE(m.Add(&e, sizeof e), 0);
}
