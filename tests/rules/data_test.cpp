#include "rules/data.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/rules/records.h"

namespace {

// Add takes a non-const pointer, hence the cast. The size leaves out the terminator, so an empty
// string is a payload of size 0, which Add refuses.
int AddText(DATA& d, const std::string& s) { return d.Add(const_cast<char*>(s.data()), s.size()); }

// Holds after any finished change, so it can close a test whatever led up to it.
void ExpectConsistent(const DATA& d) {
  EXPECT_EQ(8u * static_cast<DWORD>(d.count), d.hmSize);
  DWORD sum = 0;
  for (int i = 0; i < d.count; ++i) {
    EXPECT_NE(nullptr, d.items[i].data);
    sum += d.items[i].size;
  }
  EXPECT_EQ(sum, d.memused);
  // The block holds every slot, with room to spare that reads as zero.
  if (d.hMem && d.count) {
    // Slots are counted by the real size of INDEX, while hmSize counts a fixed 8 per item, so the
    // two need not agree in bytes.
    SIZE_T slots = GlobalSize(d.hMem) / sizeof(INDEX);
    EXPECT_GE(slots, static_cast<SIZE_T>(d.count));
    EXPECT_LE(slots, 4 * static_cast<SIZE_T>(d.count)) << "a block that shrank too little";
    for (SIZE_T i = static_cast<SIZE_T>(d.count); i < slots; ++i) {
      EXPECT_EQ(nullptr, d.items[i].data) << i;
      EXPECT_EQ(0u, d.items[i].size) << i;
    }
  }
}

TEST(Data, StartsEmpty) {
  DATA d;
  EXPECT_EQ(0, d.GetCount());
  EXPECT_FALSE(d.wantsorted);
  EXPECT_EQ(&DATA::CompareDef, d.compareProc);
  EXPECT_EQ(nullptr, d.hMem);
  EXPECT_EQ(nullptr, d.items);
  EXPECT_EQ(0u, d.hmSize);
  EXPECT_EQ(0u, d.memused);
}

TEST(Data, AddRefusesEmptyPayloads) {
  DATA d;
  AddText(d, "abc");
  char x = 'x';
  // Either a zero size or a null pointer is enough for a refusal, and -1 cannot be mistaken for a
  // position. The counters must stay as the first add left them.
  EXPECT_EQ(-1, d.Add(&x, 0));
  EXPECT_EQ(-1, d.Add(nullptr, 5));
  EXPECT_EQ(1, d.count);
  EXPECT_EQ(8u, d.hmSize);
  EXPECT_EQ(3u, d.memused);
}

TEST(Data, AppendsInOrderAndCopies) {
  DATA d;
  char buf[] = "one";
  EXPECT_EQ(0, d.Add(buf, 3));
  buf[0] = 'X';  // the array holds its own copy
  EXPECT_EQ(1, AddText(d, "two!"));
  EXPECT_EQ(2, AddText(d, "3"));
  EXPECT_EQ((std::vector<std::string>{"one", "two!", "3"}), Items(d));
  EXPECT_EQ(24u, d.hmSize);
  EXPECT_EQ(8u, d.memused);
  ExpectConsistent(d);
}

// Add returns the place where the item landed at that moment, not its final one. In the last case
// "y" comes ninth and gives 7, since of the eight items then present only "z" belongs after it.
TEST(Data, SortedAdd) {
  struct Case {
    std::vector<std::string> adds;
    std::vector<int> positions;
    std::vector<std::string> order;
  } cases[] = {
      {{"b", "a", "c"}, {0, 0, 2}, {"a", "b", "c"}},
      {{"a", "ab", "b"}, {0, 1, 2}, {"a", "ab", "b"}},
      {{"A", "\xE9"}, {0, 0}, {"\xE9", "A"}},  // signed bytes: 0xE9 first
      {{"m", "a", "z", "c", "x", "e", "q", "b", "y"},
       {0, 0, 2, 1, 3, 2, 4, 1, 7},
       {"a", "b", "c", "e", "m", "q", "x", "y", "z"}},
  };
  for (const Case& c : cases) {
    DATA d;
    // The array is empty here, so setting the field directly leaves nothing to sort.
    d.wantsorted = true;
    std::vector<int> got;
    for (const std::string& s : c.adds) got.push_back(AddText(d, s));
    EXPECT_EQ(c.positions, got);
    EXPECT_EQ(c.order, Items(d));
    EXPECT_TRUE(d.IsSorted());
    ExpectConsistent(d);
  }
}

// Equal items (same first byte under this order): the newest goes in front of
// all its equals, with few items and once the search halves.
bool FirstByteAfter(INDEX a, INDEX b) { return *static_cast<char*>(a.data) > *static_cast<char*>(b.data); }

// The position tells which equal was met. With nine a's before "b1", adding "b2" must give 9, in
// front of "b1"; adding "c1" gives 10, the end.
TEST(Data, SortedAddPutsNewestEqualFirst) {
  struct Case {
    std::vector<std::string> before;
    std::string added;
    int pos;
  } cases[] = {
      {{"a1", "b1"}, "b2", 1},
      {{"b1", "b2", "b3"}, "b4", 0},
      {{"a1", "b1", "b2", "b3", "c1", "d1", "e1", "f1", "g1", "h1"}, "b4", 1},
      {{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b1"}, "b2", 9},
      {{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b1"}, "c1", 10},
  };
  for (const Case& c : cases) {
    DATA d;
    d.SetCompareProc(FirstByteAfter);
    Fill(d, c.before);  // appended, in order
    // Set after the fill and on the field itself, so the prepared order stays and just the next
    // add searches for its place.
    d.wantsorted = true;
    EXPECT_EQ(c.pos, AddText(d, c.added));
    std::vector<std::string> want = c.before;
    want.insert(want.begin() + c.pos, c.added);
    EXPECT_EQ(want, Items(d));
  }
}

TEST(Data, CompareDef) {
  auto I = [](const char* s, DWORD n) { return INDEX{const_cast<char*>(s), n}; };
  struct Case {
    INDEX a, b;
    bool after;
  } cases[] = {
      {I("b", 1), I("a", 1), true},     {I("a", 1), I("b", 1), false},      {I("ab", 2), I("a", 1), true},
      {I("a", 1), I("ab", 2), false},   {I("a", 1), I("a", 1), false},      {I("A", 1), I("\xE9", 1), true},
      {I("\xE9", 1), I("A", 1), false}, {I("a\0b", 3), I("a\0a", 3), true}, {I("", 0), I("", 0), false},
      {I("x", 0), I("y", 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.after, DATA::CompareDef(c.a, c.b));
}

TEST(Data, DelRefusals) {
  DATA d;
  EXPECT_FALSE(d.Del(0));
  AddText(d, "a");
  EXPECT_FALSE(d.Del(-1));
  // With one item the last valid index is 0, so an index equal to the count is refused as well.
  EXPECT_FALSE(d.Del(1));
  EXPECT_EQ(1, d.count);
}

TEST(Data, DelMovesTheRestDown) {
  DATA d;
  AddText(d, "zero");
  AddText(d, "one");
  AddText(d, "two");
  EXPECT_TRUE(d.Del(0));
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), Items(d));
  EXPECT_EQ(16u, d.hmSize);
  EXPECT_EQ(6u, d.memused);
  // Index 1 is now the last item, so this removal has nothing to move down.
  EXPECT_TRUE(d.Del(1));
  EXPECT_EQ((std::vector<std::string>{"one"}), Items(d));
  ExpectConsistent(d);
}

TEST(Data, EmptiedArrayKeepsItsBlockAndGrowsAgain) {
  DATA d;
  AddText(d, "a");
  AddText(d, "b");
  // Kept to show that the handle survives the last removal and is used again by the next add.
  HGLOBAL block = d.hMem;
  EXPECT_TRUE(d.Del(1));
  EXPECT_TRUE(d.Del(0));
  EXPECT_EQ(0, d.count);
  EXPECT_EQ(0u, d.hmSize);
  EXPECT_EQ(0u, d.memused);
  EXPECT_EQ(block, d.hMem);
  EXPECT_FALSE(d.Del(0));
  EXPECT_EQ(0, AddText(d, "c"));
  EXPECT_EQ(block, d.hMem);
  EXPECT_EQ((std::vector<std::string>{"c"}), Items(d));
}

// Many adds and deletes in a mixed order keep every invariant; the block
// moves under them.
TEST(Data, ManyChanges) {
  DATA d;
  std::vector<std::string> model;
  unsigned seed = 12345;
  for (int step = 0; step < 2000; ++step) {
    seed = seed * 1103515245u + 12345u;
    // About one step in three removes, so the array grows over the run while removals hit
    // arbitrary places. An empty model must add, as the remainder below would divide by zero.
    if (model.empty() || (seed >> 16) % 3) {
      std::string s(1 + (seed >> 8) % 40, static_cast<char>('a' + step % 26));
      // Without sorting, the new item goes last, so its index is the count before the add.
      EXPECT_EQ(static_cast<int>(model.size()), AddText(d, s));
      model.push_back(s);
    } else {
      int at = static_cast<int>((seed >> 4) % model.size());
      EXPECT_TRUE(d.Del(at));
      model.erase(model.begin() + at);
    }
  }
  EXPECT_EQ(model, Items(d));
  ExpectConsistent(d);
}

// Stands in where a comparison must not happen; a call fails the test.
bool Never(INDEX, INDEX) {
  ADD_FAILURE() << "called";
  return false;
}

TEST(Data, IsSorted) {
  DATA d;
  // With fewer than two items there is no pair to compare, so even a null procedure does no harm.
  d.SetCompareProc(nullptr);
  EXPECT_TRUE(d.IsSorted());
  AddText(d, "b");
  EXPECT_TRUE(d.IsSorted());
  d.SetCompareProc(Never);
  EXPECT_TRUE(d.IsSorted()) << "one item needs no call";
  d.SetCompareProc(DATA::CompareDef);
  AddText(d, "a");
  EXPECT_FALSE(d.IsSorted());
  DATA e;
  AddText(e, "a");
  AddText(e, "a");
  AddText(e, "b");
  EXPECT_TRUE(e.IsSorted()) << "equal neighbours are in order";
}

// Only the procedure changes. Items already present keep the places they got under the old order.
TEST(Data, SetCompareProcDoesNotResort) {
  DATA d;
  d.wantsorted = true;
  AddText(d, "a");
  AddText(d, "b");
  d.SetCompareProc(Compare);
  EXPECT_EQ(&Compare, d.compareProc);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), Items(d));
}

// A long run of adds, and of removals, resizes the slot block a number of
// times that grows with the logarithm of the count: loading many rules is
// not a copy of the whole block per rule.
TEST(Data, BlockResizesAreFew) {
  DATA d;
  int resizes = 0;
  SIZE_T size = 0;
  auto Watch = [&] {
    SIZE_T now = d.hMem ? GlobalSize(d.hMem) : 0;
    // Adds 1 when the size changed since the last look; the first block counts as a change from 0.
    resizes += now != size;
    size = now;
  };
  for (int i = 0; i < 100000; ++i) {
    AddText(d, std::to_string(i));
    Watch();
  }
  // Doubling from one slot passes 100000 after 17 steps (131072), so 20 leaves a little room,
  // while growth by a fixed amount would go far beyond it.
  EXPECT_LE(resizes, 20);
  ExpectConsistent(d);
  // The size is not reset with it, so the first removal is measured against the full block.
  resizes = 0;
  while (d.count > 1) {
    d.Del(d.count - 1);
    Watch();
  }
  EXPECT_LE(resizes, 20);
  ExpectConsistent(d);
  EXPECT_EQ((std::vector<std::string>{"0"}), Items(d));
}

}  // namespace

// Payloads share larger blocks: through adds, removals that empty whole
// blocks, and a swap, every payload keeps its address and its bytes, and no
// two live payloads overlap.
TEST(Data, PayloadsStayPutAndApart) {
  // Declared outside the inner scope so that it outlives d, whose destructor runs while e holds
  // the payloads.
  DATA e;
  std::vector<std::string> model;
  std::vector<const void*> where;
  {
    DATA d;
    auto AddOne = [&](int i) {
      // Sizes run from 1 to 600 in a mixed order, and the first byte follows i, so neighbours
      // differ in content.
      std::string s(1 + (i * 37) % 600, static_cast<char>('a' + i % 26));
      s[0] = static_cast<char>(i);
      ASSERT_EQ(static_cast<int>(model.size()), AddText(d, s));
      model.push_back(s);
      where.push_back(d.items[d.count - 1].data);
    };
    for (int i = 0; i < 3000; ++i) AddOne(i);
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(d.Del(0));  // the first blocks go whole
    model.erase(model.begin(), model.begin() + 2000);
    where.erase(where.begin(), where.begin() + 2000);
    for (int i = 3000; i < 3500; ++i) AddOne(i);
    for (int i = 0; i < 300; ++i) {  // every other one of a stretch
      // The items behind move down after each removal, so index 1 + i skips one: the items first
      // at 1, 3, 5 and so on go, and their neighbours stay.
      ASSERT_TRUE(d.Del(1 + i));
      model.erase(model.begin() + 1 + i);
      where.erase(where.begin() + 1 + i);
    }
    e.Swap(d);  // the payloads go with their records, and outlive d
    EXPECT_EQ(0, d.count);
  }
  EXPECT_TRUE(e.Del(0));
  model.erase(model.begin());
  where.erase(where.begin());
  ASSERT_EQ(model, Items(e));
  std::vector<std::pair<uintptr_t, DWORD>> spans;
  for (int i = 0; i < e.count; ++i) {
    EXPECT_EQ(where[static_cast<size_t>(i)], e.items[i].data) << i;
    // Payloads start on 8-byte boundaries even when the sizes before them are odd.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(e.items[i].data) % 8) << i;
    spans.emplace_back(reinterpret_cast<uintptr_t>(e.items[i].data), e.items[i].size);
  }
  // Sorted by address, a payload can only overlap the one next to it, so a single pass over
  // neighbours is enough.
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    EXPECT_LE(spans[i - 1].first + spans[i - 1].second, spans[i].first) << "overlap";
  ExpectConsistent(e);
}
