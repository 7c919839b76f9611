#include "util/cpuset.h"

#include <gtest/gtest.h>

namespace {

TEST(CpuSet, ListsRoundTripAtEveryWordEdge) {
  struct Case {
    const char* text;
    int count, highest;
    size_t words;
    bool wide;
  } cases[] = {
      {"31", 1, 31, 1, false},         {"32", 1, 32, 1, true},
      {"63", 1, 63, 1, true},          {"64", 1, 64, 2, true},
      {"0-7,64-71", 16, 71, 2, true},  {"1023", 1, 1023, 16, true},
      {"8191", 1, 8191, 128, true},    {"0-8191", 8192, 8191, 128, true},
      {"30-33,62-65", 8, 65, 2, true}, {"0-31", 32, 31, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CpuSet s;
    ASSERT_TRUE(ParseCpuSet(c.text, &s));
    EXPECT_EQ(c.count, s.Count());
    EXPECT_EQ(c.highest, s.Highest());
    EXPECT_EQ(c.words, s.Words());  // storage grows with the highest processor alone
    EXPECT_EQ(c.wide, s.Wide());
    EXPECT_EQ(c.text, FormatCpuSet(s));
    EXPECT_EQ(s.Count(), static_cast<int>(s.List().size()));
  }
}

TEST(CpuSet, RefusesWhatIsNoList) {
  for (const char* text : {"", ",", "8192", "0-8192", "3-1", "-1", "+2", "1,", "a", "0x10", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    CpuSet s = CpuSet::FromMask(5);
    EXPECT_FALSE(ParseCpuSet(text, &s));
    EXPECT_EQ(CpuSet::FromMask(5), s);
  }
}

TEST(CpuSet, OperationsKeepNoEmptyTail) {
  CpuSet a, b;
  ASSERT_TRUE(ParseCpuSet("0-3,100", &a));
  ASSERT_TRUE(ParseCpuSet("2-5", &b));
  EXPECT_EQ("2-3", FormatCpuSet(a & b));
  EXPECT_EQ(1u, (a & b).Words());
  EXPECT_EQ(CpuSet::FromMask(0xC), a & b);  // equal whatever the operands' widths
  EXPECT_EQ("0-5,100", FormatCpuSet(a | b));
  CpuSet c = a;
  c.Without(CpuSet::FromMask(0xF));
  EXPECT_EQ("100", FormatCpuSet(c));
  c.Remove(100);
  EXPECT_TRUE(c.Empty());
  EXPECT_EQ(0u, c.Words());
  EXPECT_TRUE(a.Intersects(b));
  EXPECT_FALSE(c.Intersects(a));
  EXPECT_TRUE((a | b).Contains(a));
  EXPECT_FALSE(a.Contains(b));
  EXPECT_EQ(0xFu, a.Low32());
  EXPECT_EQ(0, a.Lowest());
  EXPECT_EQ(-1, CpuSet().Highest());
  a.Add(CpuSet::kLimit);  // beyond the limit: ignored
  EXPECT_EQ(100, a.Highest());
  a.SetWord(1, 0);
  EXPECT_EQ("0-3", FormatCpuSet(a, ", "));
}

}  // namespace
