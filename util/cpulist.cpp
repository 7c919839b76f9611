#include "util/cpulist.h"

namespace {

void SkipBlanks(const char** p) {
  while (**p == ' ' || **p == '\t') (*p)++;
}

// A processor number 0..31; leading zeros allowed, so that the digits'
// count cannot hide a value above 31.
bool Number(const char** p, int* value) {
  if (**p < '0' || **p > '9') return false;
  int v = 0;
  while (**p >= '0' && **p <= '9') {
    v = v * 10 + (**p - '0');
    if (v > 31) return false;
    (*p)++;
  }
  *value = v;
  return true;
}

}  // namespace

std::string FormatCpuList(DWORD mask, const char* sep) {
  std::string out;
  int i = 0;
  while (i < 32) {
    if (!((mask >> i) & 1)) {
      i++;
      continue;
    }
    int last = i;
    while (last + 1 < 32 && ((mask >> (last + 1)) & 1)) last++;
    if (!out.empty()) out += sep ? sep : ",";
    out += std::to_string(i);
    if (last > i) out += "-" + std::to_string(last);
    i = last + 1;
  }
  return out;
}

bool ParseCpuList(const char* text, DWORD* mask) {
  if (!text) return false;
  DWORD m = 0;
  const char* p = text;
  for (;;) {
    int first, last;
    SkipBlanks(&p);
    if (!Number(&p, &first)) return false;
    last = first;
    SkipBlanks(&p);
    if (*p == '-') {
      p++;
      SkipBlanks(&p);
      if (!Number(&p, &last) || last < first) return false;
      SkipBlanks(&p);
    }
    for (int i = first; i <= last; i++) m |= (DWORD)1 << i;
    if (*p == 0) break;
    if (*p != ',') return false;
    p++;
  }
  *mask = m;
  return true;
}
