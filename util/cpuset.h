// Sets of processors of any number, for what a 32-bit mask cannot hold: a
// rule, a map's set or a process's processors on a machine of more than 32.
// A set is as wide as its highest processor, so one of processors 0 to 31
// costs what a mask costs.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/win.h"

class CpuSet {
 public:
  // Processors 0 to 8191: the most a kernel here is built for, and above
  // what any Windows has.
  static constexpr int kLimit = 8192;

  CpuSet() = default;
  static CpuSet FromMask(unsigned long long mask);

  // Out-of-range numbers are ignored.
  void Add(int cpu);
  void Remove(int cpu);
  void AddRange(int first, int last);
  bool Has(int cpu) const;
  bool Empty() const { return words_.empty(); }
  int Count() const;
  // -1 for an empty set.
  int Highest() const;
  int Lowest() const;
  // Processors 0 to 31, as the mask a rule of the plain form holds.
  DWORD Low32() const { return words_.empty() ? 0 : static_cast<DWORD>(words_[0]); }
  // Whether it names a processor above 31, which no mask can hold.
  bool Wide() const { return words_.size() > 1 || (!words_.empty() && (words_[0] >> 32)); }
  // Processors 64w to 64w+63, 0 past the set's end.
  uint64_t Word(size_t w) const { return w < words_.size() ? words_[w] : 0; }
  size_t Words() const { return words_.size(); }
  void SetWord(size_t w, uint64_t bits);
  // Every processor in ascending order.
  std::vector<int> List() const;

  CpuSet& operator&=(const CpuSet& other);
  CpuSet& operator|=(const CpuSet& other);
  // Takes other's processors out.
  CpuSet& Without(const CpuSet& other);
  bool Intersects(const CpuSet& other) const;
  bool Contains(const CpuSet& other) const;
  bool operator==(const CpuSet& other) const { return words_ == other.words_; }
  bool operator!=(const CpuSet& other) const { return words_ != other.words_; }

 private:
  void Trim();
  std::vector<uint64_t> words_;  // no zero word last
};

CpuSet operator&(CpuSet a, const CpuSet& b);
CpuSet operator|(CpuSet a, const CpuSet& b);

// The processors ascending, runs of two or more as "a-b", items joined by
// sep (a comma when null); "" for an empty set.
std::string FormatCpuSet(const CpuSet& set, const char* sep = nullptr);
// A list of numbers and ranges "a-b" (a <= b) joined by commas, blanks
// allowed around each item, processors 0 to CpuSet::kLimit - 1. False, and
// *set untouched, for anything else.
bool ParseCpuSet(const char* text, CpuSet* set);
