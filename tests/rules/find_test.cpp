// The rule lookup against the plain search that it stands for (the first rule
// equal to the path by strcmpz), over names made of the bytes where folding
// the case can go wrong, through every kind of change of the list, and with
// lookups that overlap each other and changes under the caller's lock.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/win.h"
#include "rules/mydata.h"
#include "tests/rules/records.h"
#include "tests/support/scratch.h"

namespace {

DWORD PlainFind(const MYDATA& m, const std::string& path) {
  for (int i = 0; i < m.count; ++i) {
    const ENTRY* e = m.At(i);
    if (strcmpz(e->name, path.c_str()) == 0) return e->mask;
  }
  return 0;
}

// Letters of both cases, their neighbours that differ by 32 ('@' '`', '['
// '{'), bytes above 127 that differ by 32, and path punctuation.
const char kBytes[] = "aAzZmM@`[{]}^~\x80\xA0\xC9\xE9\xFF\xDF/. |_";

std::string RandomName(std::mt19937& rng, size_t length) {
  std::string s;
  for (size_t i = 0; i < length; ++i) s += kBytes[rng() % (sizeof kBytes - 1)];
  return s;
}

// A path meant to meet the name: each byte kept, its letter case flipped,
// or (rarely) replaced by its neighbour 32 away, letter or not.
std::string Variant(std::mt19937& rng, const std::string& name) {
  std::string s = name;
  for (char& c : s) {
    unsigned r = rng() % 16;
    if (r < 6 && IsAlpha(c)) c = static_cast<char>(c ^ 0x20);
    else if (r == 6) c = static_cast<char>(c ^ 0x20);
  }
  return s;
}

void ExpectSameAsPlain(MYDATA& m, const std::vector<std::string>& paths) {
  for (const std::string& p : paths) ASSERT_EQ(PlainFind(m, p), m.Find(p.c_str())) << "[" << p << "]";
}

TEST(RuleLookup, AgreesWithThePlainSearchForEveryKindOfName) {
  std::mt19937 rng(7);
  MYDATA m;
  std::vector<std::string> names, paths;
  for (int i = 0; i < 300; ++i) {
    // Short names meet each other often; long ones end at every place in a word.
    std::string name = RandomName(rng, 1 + rng() % (i % 2 ? 6 : 24));
    names.push_back(name);
    AddRule(m, name, static_cast<DWORD>(i + 1));
  }
  for (const std::string& n : names) {
    for (int k = 0; k < 4; ++k) paths.push_back(Variant(rng, n));
    paths.push_back(n + "a");
    paths.push_back(n.substr(0, n.size() - 1));
  }
  for (int i = 0; i < 500; ++i) paths.push_back(RandomName(rng, rng() % (i % 2 ? 7 : 25)));
  ExpectSameAsPlain(m, paths);

  // Named cases that the random ones may miss.
  MYDATA n;
  AddRule(n, "/opt/@pp", 1);
  AddRule(n, "/opt/[x]", 2);
  AddRule(n, "/opt/\xC9t\xE9", 3);
  AddRule(n, "/OPT/Mixed", 4);
  AddRule(n, "/opt/mixed", 5);  // a later rule of the same name
  AddRule(n, "", 6);
  struct Case {
    const char* path;
    DWORD mask;
  } cases[] = {
      {"/opt/@pp", 1},       {"/OPT/@PP", 1},       {"/opt/`pp", 0},       {"/opt/[x]", 2},
      {"/opt/{x}", 0},       {"/opt/{X]", 0},       {"/OPT/\xC9T\xE9", 3}, {"/opt/\xE9t\xE9", 0},
      {"/opt/\xC9t\xC9", 0}, {"/opt/mixed", 4},     {"/Opt/MIXED", 4},     {"", 6},
      {"/opt/mixe", 0},      {"/opt/mixed\xC9", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.mask, n.Find(c.path)) << c.path;
}

TEST(RuleLookup, ManyRulesOfOneLengthInOneFolder) {
  MYDATA m;
  const std::string folder = "/usr/lib/Vendor/bin/";
  for (int i = 0; i < 100; ++i) AddRule(m, folder + "app" + std::to_string(100 + i), static_cast<DWORD>(i + 1));
  EXPECT_EQ(1u, m.Find("/USR/LIB/VENDOR/BIN/APP100"));
  EXPECT_EQ(100u, m.Find("/usr/lib/vendor/bin/app199"));
  EXPECT_EQ(0u, m.Find("/usr/lib/vendor/bin/app200"));
  EXPECT_EQ(0u, m.Find("/usr/lib/vendor/bin/app10"));
  EXPECT_EQ(0u, m.Find("/usr/lib/vendor/bin/app1000"));
}

TEST(RuleLookup, NamesThatNoPathCanEqual) {
  MYDATA m;
  // A record whose name fills all 260 bytes with no NUL: nothing equals it,
  // and no lookup reads past it.
  ENTRY full;
  memset(full.name, 'x', sizeof full.name);
  full.mask = 1;
  ASSERT_GE(m.DATA::Add(&full, sizeof full), 0);  // past the list's own check
  std::string longest(259, 'x');
  AddRule(m, longest, 2);
  EXPECT_EQ(2u, m.Find(longest.c_str()));
  EXPECT_EQ(0u, m.Find(std::string(260, 'x').c_str()));
  EXPECT_EQ(0u, m.Find(std::string(600, 'x').c_str()));
}

class RuleLookupChanges : public qvtest::Scratch {};

// Every change that the array's operations make is seen by the next lookup.
TEST_F(RuleLookupChanges, EveryChangeIsSeen) {
  MYDATA m;
  const std::vector<std::string> paths = {"/a/one", "/A/ONE", "/a/two", "/a/three", "/b/one", "/a/none"};
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    ExpectSameAsPlain(m, paths);
  };
  check("empty");
  AddRule(m, "/a/one", 1);
  AddRule(m, "/a/two", 2);
  check("added");
  AddRule(m, "/A/One", 3);
  check("a second rule of a name");
  ENTRY e;
  memset(&e, 0, sizeof e);
  strcpy(e.name, "/a/one");
  m.DeleteOldies(e);
  EXPECT_EQ(3u, m.Find("/a/one"));
  check("first of two removed");
  m.Del(0);
  check("removed by position");
  // A removal and an add that may reuse the freed record's memory.
  m.Del(m.count - 1);
  AddRule(m, "/a/one", 9);
  check("removed and added again");
  static_cast<ENTRY*>(m.items[0].data)->mask = 11;  // a mask changed in place
  check("mask changed in place");

  std::string file = Path("data.txt");
  ASSERT_NE(0, m.Save(file.c_str()));
  ASSERT_NE(0, m.Load(file.c_str()));
  AddRule(m, "/a/three", 4);
  check("loaded from the rules file");

  // Sorting changes which of two equal names comes first.
  AddRule(m, "/b/one", 6);
  AddRule(m, "/B/ONE", 5);
  EXPECT_EQ(6u, m.Find("/b/one"));
  m.SetCompareProc(Compare);
  m.Sort1();
  EXPECT_EQ(5u, m.Find("/b/one"));
  check("sorted");
  AddRule(m, "/b/ONE", 7);
  m.SetCompareProc([](INDEX a, INDEX b) { return Compare(b, a); });  // the other way
  m.Sort2();
  check("sorted again");
  m.SetCompareProc(Compare);
  m.Sort3();
  check("sorted a third way");

  std::string binary = Path("data.bin");
  MYDATA other;
  AddRule(other, "/a/two", 12);
  AddRule(other, "/a/none", 13);
  testing::internal::CaptureStdout();
  ASSERT_NE(0, other.DATA::Save(binary.c_str()));
  ASSERT_NE(0, m.DATA::Load(binary.c_str()));
  testing::internal::GetCapturedStdout();
  check("array file loaded");
  while (m.count) m.Del(0);
  check("emptied");
}

TEST(RuleLookup, ListsDoNotShareAnIndex) {
  MYDATA* a = new MYDATA;
  MYDATA* b = new MYDATA;
  AddRule(*a, "/x", 1);
  AddRule(*b, "/x", 2);
  EXPECT_EQ(1u, a->Find("/x"));
  EXPECT_EQ(2u, b->Find("/x"));
  delete a;
  MYDATA* c = new MYDATA;  // may take a's place
  EXPECT_EQ(0u, c->Find("/x"));
  AddRule(*c, "/x", 3);
  EXPECT_EQ(3u, c->Find("/x"));
  EXPECT_EQ(2u, b->Find("/x"));
  delete b;
  delete c;
}

// As in the program: one thread changes the list under the lock while others
// look up under it; and lookups with no change overlap freely.
TEST(RuleLookup, LookupsRaceWithChangesUnderTheLock) {
  MYDATA m;
  std::mutex lock;
  for (int i = 0; i < 20; ++i) AddRule(m, "/opt/app" + std::to_string(i), static_cast<DWORD>(i + 1));
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 2; ++t)
    readers.emplace_back([&] {
      while (!stop) {
        std::lock_guard<std::mutex> hold(lock);
        // /opt/app0 is always there with its mask 1, whatever else changes.
        if (m.Find("/OPT/APP0") != 1) ++wrong;
        m.Find("/opt/app7");
      }
    });
  for (int round = 0; round < 3000; ++round) {
    std::lock_guard<std::mutex> hold(lock);
    if (round % 2) {
      m.Del(m.count - 1);
    } else {
      ENTRY e;
      memset(&e, 0, sizeof e);
      snprintf(e.name, sizeof e.name, "/opt/app%d", 20 + round % 13);
      e.mask = 5;
      m.Add(&e, sizeof e);
    }
  }
  stop = true;
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(0, wrong.load());

  // Lookups with no lock overlap each other (they only read the list) while
  // another array changes, which makes each of them build the index anew.
  DATA other;
  stop = false;
  std::thread changer([&] {
    char byte = 'x';
    while (!stop) {
      other.Add(&byte, 1);
      other.Del(0);
    }
  });
  std::vector<std::thread> lookups;
  for (int t = 0; t < 4; ++t)
    lookups.emplace_back([&] {
      for (int i = 0; i < 2000; ++i)
        if (m.Find("/opt/app3") != 4) ++wrong;
    });
  for (std::thread& l : lookups) l.join();
  stop = true;
  changer.join();
  EXPECT_EQ(0, wrong.load());
}

}  // namespace
