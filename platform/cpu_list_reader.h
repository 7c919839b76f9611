// Reads the items of a processor list, "0-3,5,8-9": numbers and ranges
// "a-b" joined by commas. Pure and header-only, for the lists the kernel
// writes (read by the layer) and those people write (read by util/) alike.
#pragma once

#include <stddef.h>

namespace qv {

class CpuListReader {
 public:
  // blanks: blanks and tabs allowed around each number and dash, as people
  // write them; the kernel writes none.
  CpuListReader(const char* text, const char* end, bool blanks) : p_(text), end_(end), blanks_(blanks) {}

  // The item here, last == first for a single number, as written (a range
  // may run backward); false when there is none here, or a number is above
  // max. Nothing is taken on false.
  bool Item(unsigned long long max, unsigned long long* first, unsigned long long* last) {
    const char* q = p_;
    Blanks(&q);
    if (!Number(&q, max, first)) return false;
    *last = *first;
    Blanks(&q);
    if (q < end_ && *q == '-') {
      ++q;
      Blanks(&q);
      if (!Number(&q, max, last)) return false;
      Blanks(&q);
    }
    p_ = q;
    return true;
  }
  // Takes the comma between two items; false when there is none here.
  bool Comma() {
    if (p_ >= end_ || *p_ != ',') return false;
    ++p_;
    return true;
  }
  bool AtEnd() const { return p_ == end_; }

 private:
  void Blanks(const char** q) const {
    while (blanks_ && *q < end_ && (**q == ' ' || **q == '\t')) ++*q;
  }
  // Decimal digits, leading zeros allowed, so that their count cannot hide
  // a value above max.
  bool Number(const char** q, unsigned long long max, unsigned long long* out) const {
    const char* r = *q;
    unsigned long long v = 0;
    for (; r < end_ && *r >= '0' && *r <= '9'; ++r) {
      const unsigned d = static_cast<unsigned>(*r - '0');
      if (v > (max - d) / 10) return false;
      v = v * 10 + d;
    }
    if (r == *q) return false;
    *q = r;
    *out = v;
    return true;
  }

  const char* p_;
  const char* end_;
  bool blanks_;
};

}  // namespace qv
