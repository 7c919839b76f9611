#include "util/strsust.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>

namespace {

struct Case {
  const char* text;
  const char* find;
  const char* with;
  const char* result;  // null: not found
  int at;
};
const Case kCases[] = {
    {"abcabc", "b", "XY", "aXYcabc", 1},
    {"hello", "ll", "", "heo", 2},
    {"abc", "z", "q", nullptr, 0},
    {"abc", "", "x", "xabc", 0},
    {"abc", "abc", "xyz", "xyz", 0},
    {"", "", "", "", 0},
    {"", "a", "b", nullptr, 0},
    {"aaa", "aa", "b", "ba", 0},
    {"xyz", "z", "longer tail", "xylonger tail", 2},
    {"one two", "two", "2", "one 2", 4},
    {"ab", "abc", "q", nullptr, 0},
};

TEST(Strsust, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.find << " / " << c.with);
    char buf[64];
    memset(buf, 'G', sizeof buf);
    strcpy(buf, c.text);
    char* r = strsust(buf, c.find, c.with);
    if (!c.result) {
      EXPECT_EQ(nullptr, r);
      EXPECT_STREQ(c.text, buf);
      continue;
    }
    EXPECT_EQ(buf + c.at, r);
    EXPECT_STREQ(c.result, buf);
    EXPECT_EQ('G', buf[std::max(strlen(c.text), strlen(c.result)) + 1]) << "nothing past the longer text";

    // The bounded form gives the same with exactly enough room.
    size_t need = std::max(strlen(c.text), strlen(c.result)) + 1;
    char exact[64];
    strcpy(exact, c.text);
    EXPECT_EQ(exact + c.at, strsustn(exact, need, c.find, c.with));
    EXPECT_STREQ(c.result, exact);
  }
}

TEST(Strsust, BoundedFormRefusesWhatDoesNotFit) {
  char buf[8] = "abc";
  EXPECT_EQ(nullptr, strsustn(buf, 5, "b", "XYZ"));  // "aXYZc" needs 6 with its NUL
  EXPECT_STREQ("abc", buf);
  EXPECT_EQ(buf + 1, strsustn(buf, 6, "b", "XYZ"));
  EXPECT_STREQ("aXYZc", buf);
  EXPECT_EQ(nullptr, strsustn(buf, 8, "q", "r"));
  EXPECT_STREQ("aXYZc", buf);
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(nullptr, strsustn(unterminated, sizeof unterminated, "a", "b")) << "no NUL in the buffer";
  EXPECT_EQ('a', unterminated[0]);
  char shrink[4] = "abc";
  EXPECT_EQ(shrink, strsustn(shrink, 4, "ab", "z"));
  EXPECT_STREQ("zc", shrink);
}

}  // namespace
