// The one reading of names as UTF-8 behind every shown line and every JSON
// string: for each kind of byte sequence, what a text line shows and what
// --status --json writes, and whether the JSON lost bytes (then given in hex).
#include <gtest/gtest.h>

#include <string>

#include "cli/json.h"
#include "services/errors.h"

namespace {

const std::string kBad = "\xef\xbf\xbd";  // U+FFFD

struct Case {
  const char* name;
  std::string bytes, text, json;
  bool lossy;
};

TEST(Escape, EachKindOfSequence) {
  const Case cases[] = {
      {"plain", "/usr/bin/make", "/usr/bin/make", "/usr/bin/make", false},
      {"quote and backslash", "a\"b\\c", "a\"b\\c", "a\\\"b\\\\c", false},
      {"tab", "a\tb", "a?b", "a\\u0009b", false},
      {"ESC", "\x1b[31m", "?[31m", "\\u001b[31m", false},
      {"DEL", "a\x7f", "a?", "a\\u007f", false},
      {"C1 CSI",
       "\xc2\x9b"
       "31m",
       "?31m", "\\u009b31m", false},
      {"C1 first", "\xc2\x80", "?", "\\u0080", false},
      {"after C1: no-break space", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0", false},
      {"two-byte letter", "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", false},
      {"Arabic letter mark", "\xd8\x9c", "?", "\\u061c", false},
      {"left-to-right mark", "\xe2\x80\x8e", "?", "\\u200e", false},
      {"right-to-left mark", "\xe2\x80\x8f", "?", "\\u200f", false},
      {"zero-width joiner stays", "\xe2\x80\x8d", "\xe2\x80\x8d", "\xe2\x80\x8d", false},
      {"line separator", "a\xe2\x80\xa8z", "a?z", "a\\u2028z", false},
      {"paragraph separator", "\xe2\x80\xa9", "?", "\\u2029", false},
      {"embedding", "\xe2\x80\xaa", "?", "\\u202a", false},
      {"override", "x\xe2\x80\xaegpj.exe", "x?gpj.exe", "x\\u202egpj.exe", false},
      {"after the overrides", "\xe2\x80\xaf", "\xe2\x80\xaf", "\xe2\x80\xaf", false},
      {"isolate", "\xe2\x81\xa6", "?", "\\u2066", false},
      {"isolate's end", "\xe2\x81\xa9", "?", "\\u2069", false},
      {"after the isolates", "\xe2\x81\xaa", "\xe2\x81\xaa", "\xe2\x81\xaa", false},
      {"four bytes", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", false},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", false},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "????", kBad + kBad + kBad + kBad, true},
      {"F5 and two continuations", "\xf5\x80\x80", "???", kBad + kBad + kBad, true},
      {"F8 to FF", "\xf8\xfb\xfc\xfe\xff", "?????", kBad + kBad + kBad + kBad + kBad, true},
      {"FF and three continuations", "\xff\xbf\xbf\xbf", "????", kBad + kBad + kBad + kBad, true},
      {"overlong of two", "\xc0\xaf", "??", kBad + kBad, true},
      {"overlong C1", "\xc1\x9b", "??", kBad + kBad, true},
      {"overlong of three", "\xe0\x80\xaf", "???", kBad + kBad + kBad, true},
      {"overlong of four", "\xf0\x80\x80\xaf", "????", kBad + kBad + kBad + kBad, true},
      {"surrogate", "\xed\xa0\x80", "???", kBad + kBad + kBad, true},
      {"last before the surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf", "\xed\x9f\xbf", false},
      {"lone continuation", "a\x80z", "a?z", "a" + kBad + "z", true},
      {"cut at the end", "a\xe2\x82", "a??", "a" + kBad + kBad, true},
      {"cut before a letter", "\xe2\x82z", "??z", kBad + kBad + "z", true},
      {"four cut short", "\xf0\x9f\x98", "???", kBad + kBad + kBad, true},
      {"Latin-1 byte", "caf\xe9", "caf?", "caf" + kBad, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OnOneLine(c.bytes), c.text) << c.name;
    bool lossy = !c.lossy;
    EXPECT_EQ(JsonText(c.bytes, &lossy), "\"" + c.json + "\"") << c.name;
    EXPECT_EQ(lossy, c.lossy) << c.name;
  }
}

// --list splits its fields by tabs and keeps those of a path.
TEST(Escape, TabsKeptWhereAsked) { EXPECT_EQ(OnOneLine("/opt/a\tb\x1b\xc2\x9b", true), "/opt/a\tb??"); }

}  // namespace
