// The one folding of letter case that paths get: ASCII letters only, 'A' to
// 'Z' become 'a' to 'z', every other byte stays (bytes above 127 among them,
// whatever character set they belong to). Pure, so that the layer and the
// program share it.
#pragma once

#include <stddef.h>

#include <string>

inline char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline void FoldAsciiInPlace(char* s) {
  for (; *s; ++s) *s = FoldAscii(*s);
}

inline std::string FoldedAscii(std::string s) {
  for (char& c : s) c = FoldAscii(c);
  return s;
}

// Equal ignoring the case of ASCII letters.
inline bool SameFoldedAscii(const char* a, size_t an, const char* b, size_t bn) {
  if (an != bn) return false;
  for (size_t i = 0; i < an; ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}
