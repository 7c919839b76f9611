#include "util/cpuset.h"

#include <string.h>

#include "platform/cpu_list_reader.h"

CpuSet CpuSet::FromMask(unsigned long long mask) {
  CpuSet s;
  if (mask) s.words_.push_back(mask);
  return s;
}

void CpuSet::Add(int cpu) {
  if (cpu < 0 || cpu >= kLimit) return;
  size_t w = static_cast<size_t>(cpu) / 64;
  if (words_.size() <= w) words_.resize(w + 1, 0);
  words_[w] |= uint64_t{1} << (cpu % 64);
}

void CpuSet::Remove(int cpu) {
  if (cpu < 0 || static_cast<size_t>(cpu) / 64 >= words_.size()) return;
  words_[static_cast<size_t>(cpu) / 64] &= ~(uint64_t{1} << (cpu % 64));
  Trim();
}

void CpuSet::AddRange(int first, int last) {
  if (first < 0) first = 0;
  if (last >= kLimit) last = kLimit - 1;
  if (first > last) return;
  if (words_.size() <= static_cast<size_t>(last) / 64) words_.resize(static_cast<size_t>(last) / 64 + 1, 0);
  for (int cpu = first; cpu <= last; ++cpu) words_[static_cast<size_t>(cpu) / 64] |= uint64_t{1} << (cpu % 64);
}

bool CpuSet::Has(int cpu) const {
  if (cpu < 0) return false;
  return (Word(static_cast<size_t>(cpu) / 64) >> (cpu % 64)) & 1;
}

int CpuSet::Count() const {
  int n = 0;
  for (uint64_t w : words_) n += __builtin_popcountll(w);
  return n;
}

int CpuSet::Highest() const {
  if (words_.empty()) return -1;
  return static_cast<int>((words_.size() - 1) * 64) + 63 - __builtin_clzll(words_.back());
}

int CpuSet::Lowest() const {
  for (size_t w = 0; w < words_.size(); ++w)
    if (words_[w]) return static_cast<int>(w * 64) + __builtin_ctzll(words_[w]);
  return -1;
}

void CpuSet::SetWord(size_t w, uint64_t bits) {
  if (w >= static_cast<size_t>(kLimit) / 64) return;
  if (words_.size() <= w) {
    if (!bits) return;
    words_.resize(w + 1, 0);
  }
  words_[w] = bits;
  Trim();
}

std::vector<int> CpuSet::List() const {
  std::vector<int> out;
  out.reserve(static_cast<size_t>(Count()));
  for (size_t w = 0; w < words_.size(); ++w)
    for (uint64_t bits = words_[w]; bits; bits &= bits - 1)
      out.push_back(static_cast<int>(w * 64) + __builtin_ctzll(bits));
  return out;
}

CpuSet& CpuSet::operator&=(const CpuSet& other) {
  if (words_.size() > other.words_.size()) words_.resize(other.words_.size());
  for (size_t w = 0; w < words_.size(); ++w) words_[w] &= other.words_[w];
  Trim();
  return *this;
}

CpuSet& CpuSet::operator|=(const CpuSet& other) {
  if (words_.size() < other.words_.size()) words_.resize(other.words_.size(), 0);
  for (size_t w = 0; w < other.words_.size(); ++w) words_[w] |= other.words_[w];
  return *this;
}

CpuSet& CpuSet::Without(const CpuSet& other) {
  for (size_t w = 0; w < words_.size() && w < other.words_.size(); ++w) words_[w] &= ~other.words_[w];
  Trim();
  return *this;
}

bool CpuSet::Intersects(const CpuSet& other) const {
  for (size_t w = 0; w < words_.size() && w < other.words_.size(); ++w)
    if (words_[w] & other.words_[w]) return true;
  return false;
}

bool CpuSet::Contains(const CpuSet& other) const {
  for (size_t w = 0; w < other.words_.size(); ++w)
    if (other.words_[w] & ~Word(w)) return false;
  return true;
}

void CpuSet::Trim() {
  while (!words_.empty() && !words_.back()) words_.pop_back();
}

CpuSet operator&(CpuSet a, const CpuSet& b) { return a &= b; }
CpuSet operator|(CpuSet a, const CpuSet& b) { return a |= b; }

std::string FormatCpuSet(const CpuSet& set, const char* sep) {
  std::string out;
  const int top = set.Highest();
  for (int i = 0; i <= top;) {
    if (!set.Has(i)) {
      ++i;
      continue;
    }
    int last = i;
    while (last < top && set.Has(last + 1)) ++last;
    if (!out.empty()) out += sep ? sep : ",";
    out += std::to_string(i);
    if (last > i) out += "-" + std::to_string(last);
    i = last + 1;
  }
  return out;
}

bool ParseCpuSet(const char* text, CpuSet* set) {
  if (!text) return false;
  qv::CpuListReader list(text, text + strlen(text), true);
  CpuSet s;
  do {
    unsigned long long first, last;
    if (!list.Item(CpuSet::kLimit - 1, &first, &last) || last < first) return false;
    s.AddRange(static_cast<int>(first), static_cast<int>(last));
  } while (list.Comma());
  if (!list.AtEnd()) return false;
  *set = s;
  return true;
}
