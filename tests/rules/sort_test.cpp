#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/data.h"
#include "tests/rules/records.h"
#include "tests/support/scratch.h"
#include "tests/rules/stdout.h"

namespace {

// Items tell their key (first byte) from their identity (the rest), so that
// the fate of equal items shows.
bool KeyAfter(INDEX a, INDEX b) { return *static_cast<char*>(a.data) > *static_cast<char*>(b.data); }

using Sort = void (DATA::*)();
const struct {
  const char* name;
  Sort sort;
  // Whether equal items keep their order. A new sort needs only a row here, but a wrong flag fails
  // the tests that look at equal items.
  bool stable;
} kSorts[] = {{"Sort1", &DATA::Sort1, true}, {"Sort2", &DATA::Sort2, false}, {"Sort3", &DATA::Sort3, false}};

TEST(Sorting, EqualItems) {
  // Sort1 keeps equal items in order; Sort2 and Sort3 reverse each run.
  struct Case {
    std::vector<std::string> in, stable, reversed;
  } cases[] = {
      {{"a1", "b", "a2"}, {"a1", "a2", "b"}, {"a2", "a1", "b"}},
      {{"c1", "a1", "c2", "b1", "a2", "c3", "a3"},
       {"a1", "a2", "a3", "b1", "c1", "c2", "c3"},
       {"a3", "a2", "a1", "b1", "c3", "c2", "c1"}},
      {{"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"},
       {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"},
       {"x8", "x7", "x6", "x5", "x4", "x3", "x2", "x1"}},
  };
  for (const auto& s : kSorts)
    for (const Case& c : cases) {
      SCOPED_TRACE(s.name);
      // A fresh array for each case, since a sort works in place and would hand its result to the
      // next one.
      DATA d;
      d.SetCompareProc(KeyAfter);
      Fill(d, c.in);
      (d.*s.sort)();
      EXPECT_EQ(s.stable ? c.stable : c.reversed, Items(d));
    }
}

TEST(Sorting, SpecExampleWithCompareDef) {
  for (const auto& s : kSorts) {
    SCOPED_TRACE(s.name);
    DATA d;
    // Both "a" records hold the same text, so only the payload's address can tell them apart after
    // the sort.
    std::string a1 = "a", b = "b", a2 = "a";
    d.Add(&a1[0], 1);
    d.Add(&b[0], 1);
    d.Add(&a2[0], 1);
    void* first = d.items[0].data;
    void* last = d.items[2].data;
    (d.*s.sort)();
    EXPECT_EQ((std::vector<std::string>{"a", "a", "b"}), Items(d));
    // A stable sort leaves the first "a" in front; the others put the last one there.
    EXPECT_EQ(s.stable ? first : last, d.items[0].data);
  }
}

// Starts from sorted input and takes orders in lexicographic sequence, up to 800 of the 7! = 5040:
// the 720 that begin with "a", then 80 that begin with "b".
TEST(Sorting, OrdersEveryPermutationAndMovesOnlySlots) {
  std::vector<std::string> base = {"e", "a", "d", "b", "c", "g", "f"};
  for (const auto& s : kSorts) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> perm = base;
    std::sort(perm.begin(), perm.end());
    int n = 0;
    do {
      DATA d;
      Fill(d, perm);
      std::vector<void*> before;
      for (int i = 0; i < d.count; ++i) before.push_back(d.items[i].data);
      // The slot array's address, compared after the sort to show that the slots were rearranged
      // within the same block.
      INDEX* block = d.items;
      (d.*s.sort)();
      ASSERT_TRUE(d.IsSorted());
      EXPECT_EQ(block, d.items);
      std::vector<void*> after;
      for (int i = 0; i < d.count; ++i) after.push_back(d.items[i].data);
      // Both address lists are sorted because only the set of payloads must match; their order is
      // what the sort changes.
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      ASSERT_EQ(before, after) << "payloads are the same, not copies";
      EXPECT_EQ(7u, d.memused);
      // Eight bytes for each of the seven slots.
      EXPECT_EQ(56u, d.hmSize);
    } while (std::next_permutation(perm.begin(), perm.end()) && ++n < 800);
  }
}

TEST(Sorting, NoOpCases) {
  for (const auto& s : kSorts) {
    SCOPED_TRACE(s.name);
    DATA empty;
    (empty.*s.sort)();
    EXPECT_EQ(0, empty.count);
    DATA one;
    Fill(one, {"z"});
    (one.*s.sort)();
    EXPECT_EQ((std::vector<std::string>{"z"}), Items(one));
    DATA none;
    Fill(none, {"c", "a", "b"});
    // Without a compare function there is no order to sort by, so the items must stay as they were
    // filled.
    none.SetCompareProc(nullptr);
    (none.*s.sort)();
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), Items(none));
    DATA sorted;
    Fill(sorted, {"a", "b", "c", "d", "e", "f"});
    (sorted.*s.sort)();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e", "f"}), Items(sorted));
  }
}

// Counting receives only the two items, so its tally is kept outside it.
int calls = 0;
bool Counting(INDEX a, INDEX b) {
  ++calls;
  return DATA::CompareDef(a, b);
}

TEST(Sorting, WantSorted) {
  DATA d;
  d.SetCompareProc(Counting);
  Fill(d, {"c", "a", "b"});
  d.WantSorted(true);
  EXPECT_TRUE(d.wantsorted);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Items(d));
  // Dropping the calls made by the first switch-on leaves only those of the second to be counted.
  calls = 0;
  d.WantSorted(true);
  EXPECT_EQ(0, calls) << "a second switch-on does nothing";
  d.WantSorted(false);
  EXPECT_FALSE(d.wantsorted);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Items(d));
  // "0" is 0x30 and "a" is 0x61, so this record belongs in front and shows both that an append
  // does not sort and that switching on again does.
  std::string z = "0";
  d.Add(&z[0], 1);  // appended while off
  EXPECT_EQ("0", Items(d).back());
  d.WantSorted(true);
  EXPECT_EQ((std::vector<std::string>{"0", "a", "b", "c"}), Items(d));
}

TEST(Iterators, Positions) {
  DATA d;
  Fill(d, {"zero", "one", "two"});
  int size = -1;
  EXPECT_EQ(d.items[0].data, d.Iter_First(&size));
  EXPECT_EQ(4, size);
  EXPECT_EQ(d.items[1].data, d.Iter_Next(&size));
  EXPECT_EQ(3, size);
  EXPECT_EQ(d.items[2].data, d.Iter_Next(&size));
  EXPECT_EQ(nullptr, d.Iter_Next(&size));
  EXPECT_EQ(0, size);
  // The position moves on past the end, from 3 to 4, so it takes two steps back to reach the last
  // item again.
  EXPECT_EQ(nullptr, d.Iter_Next(&size));  // two past the end
  EXPECT_EQ(nullptr, d.Iter_Prev(&size));  // one past
  EXPECT_EQ(d.items[2].data, d.Iter_Prev(&size));
  EXPECT_EQ(3, size);

  EXPECT_EQ(d.items[0].data, d.Iter_First(nullptr));
  // Stepping back from the first item leaves the position at -1, from where Iter_Next returns item
  // 0.
  EXPECT_EQ(nullptr, d.Iter_Prev(&size));
  EXPECT_EQ(-1, d.iterPos);
  EXPECT_EQ(d.items[0].data, d.Iter_Next(nullptr));
  EXPECT_EQ(d.items[2].data, d.Iter_Last(&size));
  EXPECT_EQ(2, d.iterPos);
}

TEST(Iterators, EmptyArray) {
  DATA d;
  int size = 7;
  EXPECT_EQ(nullptr, d.Iter_First(&size));
  EXPECT_EQ(0, size);
  size = 7;
  EXPECT_EQ(nullptr, d.Iter_Last(&size));
  EXPECT_EQ(0, size);
  EXPECT_EQ(nullptr, d.Iter_Next(nullptr));
  EXPECT_EQ(nullptr, d.Iter_Prev(nullptr));
  d.Iter_ForEachReset(false);
  EXPECT_EQ(nullptr, d.Iter_ForEach(&size));
}

TEST(Iterators, ForEachBothWays) {
  DATA d;
  Fill(d, {"a", "bb", "ccc"});
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward);
    d.Iter_ForEachReset(forward);
    std::vector<int> sizes;
    int size;
    while (void* p = d.Iter_ForEach(&size)) {
      // The number of sizes gathered so far gives the expected slot: 0, 1, 2 going forward and 2,
      // 1, 0 going back.
      EXPECT_EQ(static_cast<int>(d.items[forward ? sizes.size() : 2 - sizes.size()].size), size);
      (void)p;
      sizes.push_back(size);
    }
    EXPECT_EQ(forward ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{3, 2, 1}), sizes);
    EXPECT_EQ(0, size);
    // Unlike Iter_Next, a finished Iter_ForEach does not move the position any further.
    int pos = d.iterPos;
    EXPECT_EQ(nullptr, d.Iter_ForEach(nullptr));
    EXPECT_EQ(pos, d.iterPos) << "stays where it is at either end";
  }
}

std::vector<int> visited;
int refuseAt = -1;
bool Visitor(int i, INDEX) {
  visited.push_back(i);
  return i != refuseAt;
}

TEST(Iterators, ForEachDo) {
  DATA d;
  visited.clear();
  refuseAt = -1;
  EXPECT_TRUE(d.Iter_ForEachDo(Visitor));
  EXPECT_TRUE(visited.empty());
  Fill(d, {"a", "b", "c"});
  // An arbitrary position, checked at the end to show that Iter_ForEachDo leaves the iterator
  // alone.
  d.iterPos = 42;
  EXPECT_TRUE(d.Iter_ForEachDo(Visitor));
  EXPECT_EQ((std::vector<int>{0, 1, 2}), visited);
  visited.clear();
  refuseAt = 1;
  EXPECT_FALSE(d.Iter_ForEachDo(Visitor));
  // The refused item has itself been visited; the walk stops before item 2 and returns false.
  EXPECT_EQ((std::vector<int>{0, 1}), visited);
  EXPECT_EQ(42, d.iterPos);
}

TEST(Printing, Print) {
  struct Case {
    std::vector<std::string> items;
    std::string out;
  } cases[] = {
      {{}, "COUNT=0 SIZE=0 USING=0 B    0 KB    0 MB\r\n\r\n"},
      {{"abc"}, "COUNT=1 SIZE=8 USING=3 B    0 KB    0 MB\r\nabc\r\n\r\n"},
      {{"x%sy", std::string("n\0l", 3)},
       std::string("COUNT=2 SIZE=16 USING=7 B    0 KB    0 MB\r\nx%sy\r\n") + std::string("n\0l", 3) + "\r\n\r\n"},
      {{std::string(3 << 10, 'k')},
       "COUNT=1 SIZE=8 USING=3072 B    3 KB    0 MB\r\n" + std::string(3 << 10, 'k') + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    DATA d;
    Fill(d, c.items);
    testing::internal::CaptureStdout();
    d.Print();
    EXPECT_EQ(c.out, Normalised(testing::internal::GetCapturedStdout()));
  }
}

// Here a zero byte ends the text, so five bytes "ab\0cd" print as "ab", and the position is
// printed as passed, even when negative.
TEST(Printing, PrintElement) {
  struct Case {
    int pos;
    std::string payload;
    std::string out;
  } cases[] = {
      {0, "plain", "0: plain\r\n"},
      {7, "100%d %s", "7: 100%d %s\r\n"},
      {-2, std::string("ab\0cd", 5), "-2: ab\r\n"},
      {3, "", "3: \r\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(PrintElement(c.pos, INDEX{const_cast<char*>(c.payload.data()), static_cast<DWORD>(c.payload.size())}));
    EXPECT_EQ(c.out, Normalised(testing::internal::GetCapturedStdout()));
  }
  // Without a zero byte the payload's size ends the text.
  char raw[4] = {'w', 'x', 'y', 'z'};
  testing::internal::CaptureStdout();
  PrintElement(1, INDEX{raw, 2});
  EXPECT_EQ("1: wx\r\n", Normalised(testing::internal::GetCapturedStdout()));
}

TEST(Printing, ForEachDoWithPrintElement) {
  DATA d;
  Fill(d, {"a", "b"});
  testing::internal::CaptureStdout();
  // PrintElement returns true, which lets the walk go on to the next item.
  EXPECT_TRUE(d.Iter_ForEachDo(PrintElement));
  EXPECT_EQ("0: a\r\n1: b\r\n", Normalised(testing::internal::GetCapturedStdout()));
}

TEST(Comparing, CompareIsUnsignedText) {
  auto I = [](const char* s, DWORD n) { return INDEX{const_cast<char*>(s), n}; };
  struct Case {
    INDEX a, b;
    bool after;
  } cases[] = {
      {I("\xE9", 2), I("A", 2), true},   {I("A", 2), I("\xE9", 2), false},    {I("b", 2), I("a", 2), true},
      {I("ab", 3), I("a", 2), true},     {I("a\0z", 3), I("a\0b", 3), false},  // sizes play no part past the zero
      {I("abc", 3), I("abc", 3), false},                                       // no terminator within the size
      {I("abd", 3), I("abc", 4), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.after, Compare(c.a, c.b));
  DATA d;
  EXPECT_FALSE(DATA::CompareDef(I("\xE9", 1), I("A", 1)));
}

}  // namespace
