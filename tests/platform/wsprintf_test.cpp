// wsprintfA's conversions, one table for both builds: the Linux layer's here,
// the system's own under Wine, so the layer is held to the real function.
// ASCII only: the two 8-bit code pages differ above it. Left out, as the two
// differ: 'h' on numbers, '#' on a zero, zeros after a 0x prefix, precision
// with a sign or a '0' flag, and %.0d of 0.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "platform/win.h"

namespace {

struct Case {
  const char* name;
  std::function<int(char*)> call;
  const char* want;
};

const WCHAR kWide[] = {'w', 'i', 'd', 'e', 0};

const Case kCases[] = {
    {"characters, wide and narrow, in a width",
     [](char* o) { return wsprintfA(o, "%c|%C|%lc|%hC|%3c|%-3c|", 'a', 'B', 'c', 'D', 'e', 'f'); }, "a|B|c|D|  e|f  |"},
    {"text, wide and narrow, cut and padded",
     [](char* o) { return wsprintfA(o, "%ls|%hS|%5.2s|%-6S|%.2ls|", kWide, "nar", "abcdef", kWide, kWide); },
     "wide|nar|   ab|wide  |wi|"},
    {"null text", [](char* o) { return wsprintfA(o, "%s|%S", (const char*)nullptr, (const WCHAR*)nullptr); },
     "(null)|(null)"},
    {"64-bit sizes",
     [](char* o) {
       return wsprintfA(o, "%I64d|%I64u|%I64x|%I64X", -5LL, 18446744073709551615ULL, 0x123456789ABCDEFLL,
                        0xFEDCBA9876543210ULL);
     },
     "-5|18446744073709551615|123456789abcdef|FEDCBA9876543210"},
    {"alternate form", [](char* o) { return wsprintfA(o, "%#x|%#X|%#lx", 255, 255, 16); }, "0xff|0XFF|0x10"},
    {"zeros after the sign, none on the left", [](char* o) { return wsprintfA(o, "%06d|%-05d|", -42, 42); },
     "-00042|42   |"},
    {"precision of numbers", [](char* o) { return wsprintfA(o, "%.5d|%8.3u|%-6.2x|", 42, 7, 10); },
     "00042|     007|0a    |"},
    {"32-bit extremes", [](char* o) { return wsprintfA(o, "%d|%i|%lu|%X", INT_MIN, INT_MAX, 0u, 0xFFFFFFFFu); },
     "-2147483648|2147483647|0|FFFFFFFF"},
    {"a lone percent at the end", [](char* o) { return wsprintfA(o, "100%"); }, "100"},
    {"literal text and percent signs", [](char* o) { return wsprintfA(o, "a%%b%%%d", 1); }, "a%b%1"},
};

TEST(Wsprintf, Conversions) {
  for (const Case& c : kCases) {
    char out[1100];
    memset(out, 0x5A, sizeof out);
    int n = c.call(out);
    EXPECT_STREQ(out, c.want) << c.name;
    EXPECT_EQ(n, (int)strlen(c.want)) << c.name;
  }
}

}  // namespace
