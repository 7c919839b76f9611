#include <string.h>

#include <string>
#include <vector>

#include "platform/win.h"
#include "rules/data.h"
#include "tests/rules/records.h"
#include "tests/support/scratch.h"
#include "tests/rules/stdout.h"

namespace {

// Spells v with the lowest byte first, whatever the byte order of the host: 300 is 0x12C and
// becomes 2C 01 00 00.
std::string U32(unsigned v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

const std::string kTwoItems = std::string(
    "\x02\0\0\0"
    "\0"
    "\x02\0\0\0"
    "ab"
    "\x01\0\0\0"
    "c",
    16);

// Spy sets this and does not clear it, so a test must reset it just before the call it watches.
bool calledCompare = false;
bool Spy(INDEX a, INDEX b) {
  calledCompare = true;
  return DATA::CompareDef(a, b);
}

class BinaryFile : public qvtest::Scratch {
 protected:
  // Load with the statistics line captured.
  int Load(DATA& d, const std::string& path, std::string* out = nullptr) {
    // The capture has to be open before the call and is taken back right after it, failed or not,
    // since GoogleTest allows one capture of standard output at a time.
    testing::internal::CaptureStdout();
    int r = d.Load(path.c_str());
    std::string s = Normalised(testing::internal::GetCapturedStdout());
    if (out) *out = s;
    return r;
  }
  int Save(DATA& d, const std::string& path, std::string* out = nullptr) {
    testing::internal::CaptureStdout();
    int r = d.Save(path.c_str());
    std::string s = Normalised(testing::internal::GetCapturedStdout());
    if (out) *out = s;
    return r;
  }
};

TEST_F(BinaryFile, ExactBytes) {
  struct Case {
    std::vector<std::string> items;
    bool sorted;
    std::string bytes;
  } cases[] = {
      {{}, false, std::string(5, '\0')},
      {{"ab", "c"}, false, kTwoItems},
      {{"x"},
       true,
       std::string("\x01\0\0\0"
                   "\x01"
                   "\x01\0\0\0"
                   "x",
                   10)},
      {{std::string(300, 'z')}, false, U32(1) + std::string(1, '\0') + U32(300) + std::string(300, 'z')},
  };
  for (const Case& c : cases) {
    DATA d;
    Fill(d, c.items);
    d.WantSorted(c.sorted);
    std::string p = Path("bin");
    std::string out;
    int r = Save(d, p, &out);
    EXPECT_EQ(c.bytes, Get(p));
    EXPECT_EQ(static_cast<int>(out.size()), r);
    EXPECT_NE(0, r);
  }
}

TEST_F(BinaryFile, RoundTripAndStatistics) {
  std::string p = Path("two");
  Put(p, kTwoItems);
  DATA d;
  std::string out;
  int r = Load(d, p, &out);
  // hmSize is 8 for each of the two items, and memused is the payload bytes alone, 2 + 1.
  EXPECT_EQ("STATS: count=2, hmSize=16, memused=3, wantsorted=0\r\n", out);
  EXPECT_EQ(static_cast<int>(out.size()), r);
  EXPECT_EQ((std::vector<std::string>{"ab", "c"}), Items(d));
  EXPECT_EQ(16u, d.hmSize);
  EXPECT_EQ(3u, d.memused);
  EXPECT_FALSE(d.wantsorted);
  std::string again = Path("again");
  Save(d, again, &out);
  EXPECT_EQ("STATS: count=2, hmSize=16, memused=3, wantsorted=0\r\n", out);
  EXPECT_EQ(kTwoItems, Get(again));
}

// The items go in unsorted and are sorted before the save, so the order found in the second array
// can only come from the file. Load takes the stored order as it is and keeps the comparison
// procedure that was set before it.
TEST_F(BinaryFile, SortedArrayComesBackInOrderWithoutComparing) {
  DATA d;
  Fill(d, {"q", "b", "x", "a"});
  d.WantSorted(true);
  std::string p = Path("sorted");
  ASSERT_NE(0, Save(d, p));
  DATA e;
  e.SetCompareProc(Spy);
  calledCompare = false;
  ASSERT_NE(0, Load(e, p));
  EXPECT_FALSE(calledCompare);
  EXPECT_TRUE(e.wantsorted);
  EXPECT_EQ(&Spy, e.compareProc);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "q", "x"}), Items(e));
}

TEST_F(BinaryFile, ZeroLengthRecordsAndTrailingBytes) {
  std::string p = Path("zero");
  // Two records, the first of length 0 and the second "z"; what follows them belongs to no record
  // and must not make the load fail.
  Put(p, U32(2) + std::string(1, '\x07') + U32(0) + U32(1) + "z" + "trailing junk");
  DATA d;
  std::string out;
  EXPECT_NE(0, Load(d, p, &out));
  EXPECT_EQ(2, d.count);
  EXPECT_EQ(0u, d.items[0].size);
  // An empty record still gets a pointer, so code that tests the pointer alone does not miss it.
  EXPECT_NE(nullptr, d.items[0].data);
  EXPECT_TRUE(d.wantsorted) << "any non-zero switch byte is on";
  EXPECT_EQ("STATS: count=2, hmSize=16, memused=1, wantsorted=1\r\n", out);
  // Starts at 5 so that the 0 below must have been written by the call.
  int size = 5;
  EXPECT_NE(nullptr, d.Iter_First(&size));
  EXPECT_EQ(0, size);
}

// Files that end exactly where their last record ends, with nothing in their
// records: each length is all a record takes.
TEST_F(BinaryFile, FilesOfOnlyEmptyRecords) {
  struct Case {
    const char* name;
    std::string bytes;
    int count;
    bool sorted;
  } cases[] = {
      {"saved empty array", U32(0) + std::string(1, '\0'), 0, false},
      {"saved empty sorted array", U32(0) + std::string(1, '\x01'), 0, true},
      {"one empty record", U32(1) + std::string(1, '\0') + U32(0), 1, false},
      {"two empty records", U32(2) + std::string(1, '\0') + U32(0) + U32(0), 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = Path("empties");
    Put(p, c.bytes);
    DATA d;
    // An old item is in place first, so a load of zero records must also clear the array.
    Fill(d, {"old"});
    std::string out;
    EXPECT_NE(0, Load(d, p, &out));
    EXPECT_EQ(c.count, d.count);
    // Built from a count alone, the vector holds that many empty strings.
    EXPECT_EQ(std::vector<std::string>(static_cast<size_t>(c.count)), Items(d));
    EXPECT_EQ(0u, d.memused);
    EXPECT_EQ(c.sorted, d.wantsorted);
    EXPECT_EQ("STATS: count=" + std::to_string(c.count) + ", hmSize=" + std::to_string(8 * c.count) +
                  ", memused=0, wantsorted=" + (c.sorted ? "1" : "0") + "\r\n",
              out);
    std::string again = Path("again");
    ASSERT_NE(0, Save(d, again));
    EXPECT_EQ(c.bytes, Get(again));
  }
}

// Files that must fail like a short read: empty array, result 0, nothing on
// standard output, whatever the array held before, the procedure kept.
TEST_F(BinaryFile, BadFiles) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"count only", U32(0)},
      {"cut in a length", U32(1) + std::string(1, '\0') + "\x05\0"},
      {"cut in a payload", U32(2) + std::string(1, '\0') + U32(2) + "ab" + U32(4) + "cd"},
      {"negative count", U32(0x80000000u) + std::string(1, '\0')},
      {"minus one", U32(0xFFFFFFFFu) + std::string(1, '\0') + U32(1) + "a"},
      {"count beyond the file", U32(0x7FFFFFFF) + std::string(1, '\0') + U32(1) + "a"},
      {"count one too many", U32(3) + std::string(1, '\0') + U32(1) + "a" + U32(1) + "b"},
      {"huge record", U32(1) + std::string(1, '\0') + U32(0xFFFFFFF0u) + "abc"},
      {"record one too long", U32(1) + std::string(1, '\0') + U32(4) + "abc"},
  };
  // The bad counts are negative, larger than the file could hold, or one more than its records;
  // 0x7FFFFFFF slots of 8 bytes would also overflow 32 bits. The bad lengths run past the end by
  // one byte or by nearly 4 GB.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = Path("bad");
    Put(p, c.bytes);
    DATA d;
    d.SetCompareProc(Compare);
    Fill(d, {"old", "items"});
    // Switched on first, so that the failed load is seen to turn it off again.
    d.WantSorted(true);
    std::string out;
    EXPECT_EQ(0, Load(d, p, &out));
    EXPECT_EQ("", out);
    EXPECT_EQ(0, d.count);
    EXPECT_EQ(0u, d.hmSize);
    EXPECT_EQ(0u, d.memused);
    EXPECT_EQ(nullptr, d.hMem);
    EXPECT_FALSE(d.wantsorted);
    EXPECT_EQ(&Compare, d.compareProc);
  }
}

TEST_F(BinaryFile, MissingOrHeldFile) {
  DATA d;
  Fill(d, {"a"});
  // A file that is not there empties the array too, rather than leaving the old items.
  EXPECT_EQ(0, Load(d, Path("missing")));
  EXPECT_EQ(0, d.count);

  std::string p = Path("held");
  Put(p, kTwoItems);
  // Share mode 0 refuses other opens while h lives, for reading as well as writing.
  HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(0, Load(d, p));
  Fill(d, {"new"});
  std::string out;
  EXPECT_EQ(0, Save(d, p, &out));
  EXPECT_EQ("", out);
  CloseHandle(h);
  EXPECT_EQ(kTwoItems, Get(p)) << "a refused save leaves the file";
  // The path of a folder cannot be opened as a file to write.
  EXPECT_EQ(0, Save(d, dir_));
}

// 16 bytes go over 1000, so the old tail has to be cut off, not just overwritten at the front.
TEST_F(BinaryFile, SaveOverLongerFile) {
  std::string p = Path("long");
  Put(p, std::string(1000, 'L'));
  DATA d;
  Fill(d, {"ab", "c"});
  ASSERT_NE(0, Save(d, p));
  EXPECT_EQ(kTwoItems, Get(p));
}

// Arbitrary bytes: Load either succeeds with a consistent array or fails
// empty; it never reads or writes out of bounds (the sanitizer build checks).
TEST_F(BinaryFile, Garbage) {
  // A fixed seed makes the same 300 files in every run, so a failure can be repeated.
  unsigned seed = 99;
  std::string p = Path("garbage");
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    seed = seed * 1664525u + 1013904223u;
    size_t n = (seed >> 8) % 64;
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      unsigned v = seed >> 24;
      bytes += static_cast<char>(round % 3 == 0 ? v % 6 : v);  // small numbers make records
    }
    Put(p, bytes);
    DATA d;
    int r = Load(d, p);
    if (r == 0) {
      EXPECT_EQ(0, d.count);
      continue;
    }
    DWORD sum = 0;
    for (int i = 0; i < d.count; ++i) sum += d.items[i].size;
    EXPECT_EQ(sum, d.memused);
    EXPECT_EQ(8u * d.count, d.hmSize);
    std::string q = Path("resaved");
    ASSERT_NE(0, Save(d, q));
    // The first five bytes are left out because any non-zero switch comes back as 1. The inner
    // substr drops trailing bytes that belonged to no record.
    EXPECT_EQ(bytes.substr(0, Get(q).size()).substr(5), Get(q).substr(5)) << "same records, in file order";
  }
}

}  // namespace
