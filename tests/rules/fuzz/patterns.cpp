// The pattern matcher on arbitrary patterns and paths, against a plain
// recursive reading of the same rules: both must agree on every pair.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/ascii.h"
#include "rules/patterns.h"

namespace {

bool Separator(char c) { return c == '/' || c == '\\'; }

// As the rules file describes it, one step at a time.
bool Plain(const char* p, const char* pe, const char* s, const char* se) {
  if (p == pe) return s == se;
  if (*p == '*' && p + 1 < pe && p[1] == '*') {
    const char* q = p;
    while (q < pe && *q == '*') ++q;
    for (const char* t = s;; ++t) {
      if (Plain(q, pe, t, se)) return true;
      if (t == se) return false;
    }
  }
  if (*p == '*') {
    for (const char* t = s;; ++t) {
      if (Plain(p + 1, pe, t, se)) return true;
      if (t == se || Separator(*t)) return false;
    }
  }
  if (s == se) return false;
  if (*p == '?') return !Separator(*s) && Plain(p + 1, pe, s + 1, se);
  return FoldAscii(*p) == FoldAscii(*s) && Plain(p + 1, pe, s + 1, se);
}

// "/**/" as one separator too: each such run is tried both ways.
bool Reference(const std::string& p, const std::string& s) {
  if (Plain(p.data(), p.data() + p.size(), s.data(), s.data() + s.size())) return true;
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    if (!Separator(p[i - 1]) || p[i] != '*' || p[i + 1] != '*') continue;
    size_t j = i;
    while (j < p.size() && p[j] == '*') ++j;
    // The separator after it is the one before it, so they must be the same.
    if (j == p.size() || p[j] != p[i - 1]) continue;
    std::string shorter = p.substr(0, i) + p.substr(j + 1);  // "a/**/b" as "a/b"
    if (Reference(shorter, s)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The pattern, a zero byte, the path; each short enough for the plain
  // search's time.
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* zero = static_cast<const char*>(memchr(bytes, '\0', size));
  if (!zero) return 0;
  std::string pattern(bytes, zero), path(zero + 1, bytes + size);
  if (pattern.size() > 24 || path.size() > 48) return 0;
  bool fast = MatchesPattern(pattern.data(), pattern.size(), path.data(), path.size());
  if (fast != Reference(pattern, path)) abort();
  return 0;
}
