#include "util/cpulist.h"

#include <gtest/gtest.h>

namespace {

TEST(CpuList, Formats) {
  struct Case {
    const char* name;
    DWORD mask;
    const char* comma;
    const char* spaced;
  } cases[] = {
      {"empty", 0, "", ""},
      {"first alone", 1, "0", "0"},
      {"last alone", 0x80000000u, "31", "31"},
      {"pair is a range", 0x3, "0-1", "0-1"},
      {"range and single", 0x10F, "0-3,8", "0-3, 8"},
      {"every processor", 0xFFFFFFFFu, "0-31", "0-31"},
      {"alternate", 0x55, "0,2,4,6", "0, 2, 4, 6"},
      {"range to the top", 0xC0000001u, "0,30-31", "0, 30-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.comma, FormatCpuList(c.mask, ","));
    EXPECT_EQ(c.spaced, FormatCpuList(c.mask, ", "));
  }
}

TEST(CpuList, Parses) {
  struct Case {
    const char* text;
    DWORD mask;
  } cases[] = {
      {"0", 0x1},     {"31", 0x80000000u},   {"0-3,8", 0x10F}, {"0-3, 8", 0x10F}, {" 2 - 4 ", 0x1C}, {"8,0-3", 0x10F},
      {"1,1,1", 0x2}, {"0-31", 0xFFFFFFFFu}, {"5-5", 0x20},    {"007", 0x80},     {"0-2,1-3", 0xF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DWORD mask = 0xDEAD;
    ASSERT_TRUE(ParseCpuList(c.text, &mask));
    EXPECT_EQ(c.mask, mask);
  }
}

TEST(CpuList, RefusesBadLists) {
  const char* bad[] = {
      "",    " ",   ",",     "0,",          ",0",  "0,,1", "32",  "0-32", "3-1",           "-1", "+1", "1-", "-", "a",
      "0x1", "1 2", "0-3-5", "99999999999", "all", "0;1",  "1.5", "0-",   "00000000000032"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    DWORD mask = 0xDEAD;
    EXPECT_FALSE(ParseCpuList(text, &mask));
    EXPECT_EQ(0xDEADu, mask);
  }
  DWORD mask = 0xDEAD;
  EXPECT_FALSE(ParseCpuList(nullptr, &mask));
}

TEST(CpuList, RoundTrips) {
  const DWORD masks[] = {1, 0x10F, 0xAAAAAAAAu, 0xFFFFFFFFu, 0x80000001u, 0x00FF00F0u};
  for (DWORD m : masks) {
    SCOPED_TRACE(m);
    for (const char* sep : {",", ", "}) {
      DWORD back = 0;
      ASSERT_TRUE(ParseCpuList(FormatCpuList(m, sep).c_str(), &back));
      EXPECT_EQ(m, back);
    }
  }
}

}  // namespace
