#include "rules/mydata.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win.h"
#include "rules/files.h"
#include "tests/rules/records.h"
#include "tests/rules/stdout.h"
#include "tests/support/scratch.h"

namespace {

using Rules = std::vector<std::pair<std::string, DWORD>>;

Rules RulesOf(const MYDATA& m) {
  Rules out;
  for (int i = 0; i < m.count; ++i) {
    const ENTRY* e = m.At(i);
    EXPECT_EQ(264u, m.items[i].size);
    out.emplace_back(e->name, e->mask);
  }
  return out;
}

ENTRY Entry(const char* name) {
  ENTRY e;
  memset(&e, 0, sizeof e);
  strcpy(e.name, name);
  e.mask = 0x12345678;
  return e;
}

using Names = std::vector<std::string>;

class RulesFile : public qvtest::Scratch {
 protected:
  // The names in the scratch folder, sorted.
  Names Folder() const {
    Names out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  Rules LoadBytes(const std::string& bytes) {
    std::string p = Path("load.txt");
    Put(p, bytes);
    MYDATA m;
    EXPECT_NE(0, m.Load(p.c_str()));
    return RulesOf(m);
  }
};

TEST_F(RulesFile, SavesExactBytes) {
  struct Case {
    Rules rules;
    std::string bytes;
  } cases[] = {
      {{{"c:\\a.exe", 3}, {"c:\\b c\\d.exe", 0xFFFFFFFFu}}, "c:\\a.exe|0003\r\nc:\\b c\\d.exe|ffffffff\r\n"},
      {{{"/usr/bin/x", 0x1ff}, {"/y", 0x12345}, {"/z", 0}}, "/usr/bin/x|01ff\r\n/y|12345\r\n/z|0000\r\n"},
      {{{"", 1}}, "|0001\r\n"},
      {{{"/opt/a|b|c", 0x10}, {"|", 2}}, "/opt/a|b|c|0010\r\n||0002\r\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::string p = Path("data.txt");
    Put(p, "old contents that must go\r\n");
    MYDATA m;
    for (const auto& r : c.rules) AddRule(m, r.first, r.second);
    EXPECT_NE(0, m.Save(p.c_str()));
    EXPECT_EQ(c.bytes, Get(p));
    EXPECT_EQ(Names{"data.txt"}, Folder()) << "no temporary file is left";
    MYDATA back;
    EXPECT_NE(0, back.Load(p.c_str()));
    EXPECT_EQ(c.rules, RulesOf(back)) << "round trip";
  }
}

TEST_F(RulesFile, SaveOfAFullLengthName) {
  std::string name(259, 'n');
  MYDATA m;
  AddRule(m, name, 7);
  std::string p = Path("data.txt");
  ASSERT_NE(0, m.Save(p.c_str()));
  EXPECT_EQ(name + "|0007\r\n", Get(p));
  MYDATA back;
  back.Load(p.c_str());
  EXPECT_EQ((Rules{{name, 7}}), RulesOf(back));
}

TEST_F(RulesFile, LoadsLines) {
  std::string name259(259, 'p'), name260(260, 'p');
  struct Case {
    const char* what;
    std::string bytes;
    Rules rules;
  } cases[] = {
      {"lower-cased", "C:\\Tools\\App.EXE|1F\r\n", {{"c:\\tools\\app.exe", 0x1f}}},
      {"empty mask", "c:\\a.exe|\r\n", {{"c:\\a.exe", 0}}},
      {"no separator", "c:\\a.exe\r\n", {}},
      {"empty line", "\r\n\n", {}},
      {"comment", ";c:\\a.exe|0003\r\n", {}},
      {"no line end", "c:\\a.exe|0003", {}},
      {"last without line end", "a|1\r\nb|2", {{"a", 1}}},
      {"bare lf keeps the last digit", "c:\\a.exe|00ff\n", {{"c:\\a.exe", 0xff}}},
      {"blanks belong to the name", " x |  2\r\n", {{" x ", 2}}},
      {"last separator", "a|b|3\r\n", {{"a|b", 3}}},
      {"a bar ends the name", "/x|y|\r\n|\r\n", {{"/x|y", 0}, {"", 0}}},
      {"cr inside a name refused", "a\rb|1\r\nc|2\r\n", {{"c", 2}}},
      {"hex forms",
       "a|0x1A\r\nb|-1\r\nc|+f\r\nd|ffffffff\r\ne|0xg\r\nf|000000012\r\n",
       {{"a", 0x1a}, {"b", 0xFFFFFFFFu}, {"c", 0xf}, {"d", 0xFFFFFFFFu}, {"e", 0}, {"f", 0x12}}},
      {"mask over 32 bits skips its line", "a|100000000\r\nb|fffffffff\r\nc|5\r\n", {{"c", 5}}},
      {"only ascii letters fold", "\xC9@[`{|1\r\n", {{"\xC9@[`{", 1}}},
      {"name of 259 bytes", name259 + "|1\r\n", {{name259, 1}}},
      {"name of 260 bytes is skipped", name260 + "|1\r\nnext|2\r\n", {{"next", 2}}},
      {"nul byte ends the text", std::string("a\0|1\r\nb|2\r\n", 11), {{"b", 2}}},
      {"nul in the mask",
       std::string("a|1\0"
                   "2\r\n",
                   7),
       {{"a", 1}}},
      {"cr only line ends", "a|1\rb|2\r", {}},
      {"mixed line ends", "a|1\r\nb|2\nc|3\r\r\n", {{"a", 1}, {"b", 2}, {"c", 3}}},
      {"duplicates kept", "a|1\r\na|2\r\n", {{"a", 1}, {"a", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.rules, LoadBytes(c.bytes));
  }
}

// A save writes back every line the load took for no rule, byte for byte
// with its own line end, after the rule it followed; once that rule is gone,
// after the nearest earlier rule still there, or at the start. A changed
// rule is removed and added again, so it moves to the end.
TEST_F(RulesFile, SaveKeepsTheLinesThatAreNoRules) {
  std::string longLine = std::string(600, 'l') + "|1\r\n";
  struct Case {
    const char* what;
    std::string in;
    Names gone;
    Rules added;
    std::string out;
  } cases[] = {
      {"comment at the start", ";mine\r\na|1\r\n", {}, {}, ";mine\r\na|0001\r\n"},
      {"comment between rules", "a|1\r\n; b next\r\nb|2\r\n", {}, {}, "a|0001\r\n; b next\r\nb|0002\r\n"},
      {"after a removed rule", "a|1\r\nb|2\r\n;of b\r\nc|3\r\n", {"b"}, {}, "a|0001\r\n;of b\r\nc|0003\r\n"},
      {"after a changed rule",
       "a|1\r\nb|2\r\n;of b\r\nc|3\r\n",
       {"b"},
       {{"b", 9}},
       "a|0001\r\n;of b\r\nc|0003\r\nb|0009\r\n"},
      {"after the only rule, changed", "a|1\r\n;of a\r\n", {"a"}, {{"a", 2}}, ";of a\r\na|0002\r\n"},
      {"every rule before it removed", "a|1\r\nb|2\r\n;of b\r\nc|3\r\n", {"a", "b"}, {}, ";of b\r\nc|0003\r\n"},
      {"groups meet in order", "a|1\r\n;of a\r\nb|2\r\n;of b\r\n", {"b"}, {}, "a|0001\r\n;of a\r\n;of b\r\n"},
      {"a new rule goes last", "a|1\r\n;end\r\n", {}, {{"z", 7}}, "a|0001\r\n;end\r\nz|0007\r\n"},
      {"last line without line end", "a|1\r\n;last", {}, {}, "a|0001\r\n;last\r\n"},
      {"last rule without line end", "a|1\r\nb|2", {}, {}, "a|0001\r\nb|2\r\n"},
      {"lf only line", ";lf\na|1\r\n", {}, {}, ";lf\na|0001\r\n"},
      {"rules are rewritten, lines not", "A|1\n;c\n", {}, {}, "a|0001\r\n;c\n"},
      {"empty lines", "a|1\r\n\r\n\nb|2\r\n", {}, {}, "a|0001\r\n\r\n\nb|0002\r\n"},
      {"no separator, wide mask, cr in a name",
       "a|1\r\nnobar\r\nw|100000000\r\nx\ry|1\r\n",
       {},
       {},
       "a|0001\r\nnobar\r\nw|100000000\r\nx\ry|1\r\n"},
      {"cr only line ends", "a|1\rb|2\r", {}, {}, "a|1\rb|2\r\r\n"},
      {"nul bytes", std::string("a\0|1\r\nb|2\r\n", 11), {}, {}, std::string("a\0|1\r\nb|0002\r\n", 14)},
      {"over-long line", "a|1\r\n" + longLine + "b|2\r\n", {}, {}, "a|0001\r\n" + longLine + "b|0002\r\n"},
      {"over-long last line",
       "a|1\r\n" + std::string(70000, 'z'),
       {},
       {},
       "a|0001\r\n" + std::string(70000, 'z') + "\r\n"},
      // Lines that load as entries of mask 0, which are no rules.
      {"mask 0 in every form",
       "a|1\r\nb|0\r\nc|\r\nd|zz\r\nE|0\nf|-0 x\r\ng|0x\r\n",
       {},
       {},
       "a|0001\r\nb|0\r\nc|\r\nd|zz\r\nE|0\nf|-0 x\r\ng|0x\r\n"},
      {"mask 0 between kept lines", ";x\r\nb|\r\n;y\r\n", {}, {}, ";x\r\nb|\r\n;y\r\n"},
      {"mask 0 after a removed rule", "a|1\r\nb|\r\nc|2\r\n", {"a"}, {}, "b|\r\nc|0002\r\n"},
      {"mask 0 removed, its line with it", "a|1\r\nb|zz\r\n;of b\r\n", {"b"}, {}, "a|0001\r\n;of b\r\n"},
      {"mask 0 changed into a rule", "b|zz\r\na|1\r\n", {"b"}, {{"b", 4}}, "a|0001\r\nb|0004\r\n"},
      {"a new entry of mask 0 is written anew", "b|zz\r\n", {"b"}, {{"c", 0}}, "c|0000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string p = Path("data.txt");
    Put(p, c.in);
    MYDATA m;
    ASSERT_NE(0, m.Load(p.c_str()));
    for (const std::string& name : c.gone) m.DeleteOldies(Entry(name.c_str()));
    for (const auto& r : c.added) AddRule(m, r.first, r.second);
    ASSERT_NE(0, m.Save(p.c_str()));
    EXPECT_EQ(c.out, Get(p));
  }
}

// A change of a path's rule takes out every entry of it, mask 0 too; a
// change that was not saved puts them back as they were.
TEST_F(RulesFile, TakeOutTakesEveryEntryOfAPathAndPutBackRestoresThem) {
  const std::string in = "a|1\r\nb|2\r\nA|0\r\n;of A\r\nc|3\r\na|4\r\n";
  std::string p = Path("data.txt");
  Put(p, in);
  MYDATA m;
  ASSERT_NE(0, m.Load(p.c_str()));
  MYDATA::Taken taken = m.TakeOut("A");
  EXPECT_EQ(3u, taken.entries.size());
  EXPECT_EQ(-1, m.IndexOf("a"));
  ASSERT_NE(0, m.Save(p.c_str()));
  EXPECT_EQ("b|0002\r\n;of A\r\nc|0003\r\n", Get(p));
  AddRule(m, "a", 9);  // what the change added, removed again
  m.Del(m.count - 1);
  m.PutBack(taken);
  EXPECT_EQ((Rules{{"a", 1}, {"b", 2}, {"a", 0}, {"c", 3}, {"a", 4}}), RulesOf(m));
  ASSERT_NE(0, m.Save(p.c_str()));
  EXPECT_EQ("a|0001\r\nb|0002\r\nA|0\r\n;of A\r\nc|0003\r\na|0004\r\n", Get(p));
}

// A line follows its rule wherever the array keeps that rule: sorted as it
// is loaded, or sorted after.
TEST_F(RulesFile, KeptLinesFollowTheirRuleInASortedList) {
  std::string p = Path("data.txt");
  Put(p, "b|2\r\na|1\r\n;of a\r\nc|3\r\n");
  MYDATA sorted, later;
  sorted.WantSorted(true);
  ASSERT_NE(0, sorted.Load(p.c_str()));
  ASSERT_NE(0, later.Load(p.c_str()));
  later.Sort1();
  for (MYDATA* m : {&sorted, &later}) {
    ASSERT_NE(0, m->Save(p.c_str()));
    EXPECT_EQ("a|0001\r\n;of a\r\nb|0002\r\nc|0003\r\n", Get(p));
  }
}

// Kept lines belong to their list: they go with its records in a swap, and
// a list made after another is gone (perhaps at its address) has none.
TEST_F(RulesFile, KeptLinesFollowTheirList) {
  std::string p = Path("data.txt"), q = Path("other.txt");
  Put(p, ";p\r\na|1\r\n");
  Put(q, "b|2\r\n;q\n");
  MYDATA held, fresh;
  ASSERT_NE(0, held.Load(p.c_str()));
  ASSERT_NE(0, fresh.Load(q.c_str()));
  held.Swap(fresh);
  int (MYDATA::*save)(const char*) = &MYDATA::Save;  // the one-argument form keeps its type
  ASSERT_NE(0, (held.*save)(p.c_str()));
  ASSERT_NE(0, (fresh.*save)(q.c_str()));
  EXPECT_EQ("b|0002\r\n;q\n", Get(p));
  EXPECT_EQ(";p\r\na|0001\r\n", Get(q));
  MYDATA empty;
  held.Swap(empty);  // a list without kept lines takes none back
  ASSERT_NE(0, held.Save(p.c_str()));
  EXPECT_EQ("", Get(p));
  EXPECT_EQ(";q\n", empty.KeptLines());

  for (int i = 0; i < 4; ++i) {
    MYDATA* gone = new MYDATA;
    ASSERT_NE(0, gone->Load(q.c_str()));
    delete gone;
    MYDATA* next = new MYDATA;
    EXPECT_EQ("", next->KeptLines());
    AddRule(*next, "c", 3);
    ASSERT_NE(0, next->Save(p.c_str()));
    EXPECT_EQ("c|0003\r\n", Get(p));
    delete next;
  }
}

// The 520-byte line buffer: 518 bytes of text with CR LF still fit, one byte
// more is skipped whole (its name would fit, but the line was cut), and
// reading goes on at the next line.
TEST_F(RulesFile, LineBufferBounds) {
  std::string fits = std::string(200, 'a') + "|" + std::string(316, '0') + "1";  // 518 bytes
  std::string over = std::string(200, 'b') + "|" + std::string(317, '0') + "1";  // 519 bytes
  ASSERT_EQ(518u, fits.size());
  Rules got = LoadBytes(fits + "\r\n" + over + "\r\n" + "c|3\r\n");
  EXPECT_EQ((Rules{{std::string(200, 'a'), 1}, {"c", 3}}), got);
}

TEST_F(RulesFile, HostileInputs) {
  std::string megabyte = std::string(1 << 20, 'M') + "|1\r\nok|2\r\n";
  EXPECT_EQ((Rules{{"ok", 2}}), LoadBytes(megabyte));
  std::string bar = std::string(1 << 16, '|') + "\r\nok|2\r\n";
  EXPECT_EQ((Rules{{"ok", 2}}), LoadBytes(bar));
  std::string nuls(4096, '\0');
  EXPECT_EQ(Rules{}, LoadBytes(nuls + "\r\n"));
  unsigned seed = 7;
  std::string garbage;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    unsigned v = (seed >> 16) & 0xFF;
    garbage += static_cast<char>(v % 7 == 0 ? '\n' : v % 11 == 0 ? '|' : v);
  }
  Rules rules = LoadBytes(garbage);
  for (const auto& r : rules) {
    EXPECT_LT(r.first.size(), 260u);
    for (char ch : r.first) EXPECT_FALSE(ch >= 'A' && ch <= 'Z');
  }
}

// The load splits lines from large blocks itself: it must take exactly the
// lines the line reader delivers, across block ends, long lines, comments,
// NULs and a last line without its end.
TEST_F(RulesFile, LoadTakesTheLinesTheLineReaderDelivers) {
  const std::string pieces[] = {"\n",
                                "\r\n",
                                "|",
                                ";",
                                std::string(1, '\0'),
                                "1f",
                                "A",
                                "/p",
                                "|0003",
                                std::string(300, 'x'),
                                std::string(519, 'y'),
                                std::string(70000, 'z')};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    unsigned state = seed;
    std::string bytes;
    while (bytes.size() < 300000) {
      state = state * 1103515245u + 12345u;
      unsigned pick = (state >> 16) % 64;
      bytes += pick < 54 ? pieces[pick % 9] : pieces[9 + pick % 3];
    }
    std::string p = Path("raw.txt");
    Put(p, bytes);
    std::string clean;
    HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    char line[520];
    bool cut = false;
    while (LeeLineaBisN(h, line, sizeof line, &cut))
      if (!cut) clean += std::string(line) + "\n";
    CloseHandle(h);
    EXPECT_EQ(LoadBytes(clean), LoadBytes(bytes)) << "seed " << seed;
  }
}

TEST_F(RulesFile, LoadAppends) {
  std::string p = Path("data.txt");
  Put(p, "a|1\r\n");
  MYDATA m;
  AddRule(m, "x", 9);
  m.Load(p.c_str());
  m.Load(p.c_str());
  EXPECT_EQ((Rules{{"x", 9}, {"a", 1}, {"a", 1}}), RulesOf(m));
  // Lines too: the first of each file after what the list held before.
  Put(p, ";c\r\nb|2\r\n");
  m.Load(p.c_str());
  m.Load(p.c_str());
  std::string q = Path("saved.txt");
  ASSERT_NE(0, m.Save(q.c_str()));
  EXPECT_EQ("x|0009\r\na|0001\r\na|0001\r\n;c\r\nb|0002\r\n;c\r\nb|0002\r\n", Get(q));

  // A rule loaded after the one a line followed has gone (maybe into its
  // place in memory) is not that rule.
  MYDATA n;
  Put(p, "a|1\r\n;of a\r\n");
  n.Load(p.c_str());
  n.DeleteOldies(Entry("a"));
  Put(p, "b|2\r\n");
  n.Load(p.c_str());
  ASSERT_NE(0, n.Save(q.c_str()));
  EXPECT_EQ(";of a\r\nb|0002\r\n", Get(q));
}

TEST_F(RulesFile, LoadOfMissingFile) {
  MYDATA m;
  AddRule(m, "x", 9);
  // No file is no rules.
  EXPECT_NE(0, m.Load(Path("missing").c_str()));
  EXPECT_NE(0, m.Load(Path("no/folder/data.txt").c_str()));
  EXPECT_EQ((Rules{{"x", 9}}), RulesOf(m));
}

// Held open with no sharing by someone who soon lets go, as an editor or a
// scanner does: the read and the save get through, waiting their turn where
// the system makes them (Windows), not where it does not.
TEST_F(RulesFile, ReadAndSavedBesideAHolderThatLetsGo) {
  std::string p = Path("data.txt");
  Put(p, "a|1\r\n");
  for (int save = 0; save < 2; ++save) {
    HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::thread holder([h] {
      Sleep(300);
      CloseHandle(h);
    });
    MYDATA m;
    if (save) {
      AddRule(m, "new", 2);
      EXPECT_NE(0, m.Save(p.c_str())) << GetLastError();
    } else {
      EXPECT_NE(0, m.Load(p.c_str())) << GetLastError();
      EXPECT_EQ((Rules{{"a", 1}}), RulesOf(m));
    }
    holder.join();
  }
  EXPECT_EQ("new|0002\r\n", Get(p));
  EXPECT_EQ(Names{"data.txt"}, Folder());
}

// Whatever stands at the name the save used to write through (a file of the
// user's, a folder) is neither written, nor removed, nor in the way.
TEST_F(RulesFile, SaveLeavesTheOldTemporaryNameAlone) {
  std::string p = Path("data.txt");
  Put(p, "kept|0001\r\n");
  Put(p + ".tmp", "the user's own file");
  MYDATA m;
  AddRule(m, "new", 2);
  EXPECT_NE(0, m.Save(p.c_str()));
  EXPECT_EQ("new|0002\r\n", Get(p));
  EXPECT_EQ("the user's own file", Get(p + ".tmp"));
  std::filesystem::remove(p + ".tmp");
  std::filesystem::create_directory(p + ".tmp");
  EXPECT_NE(0, m.Save(p.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(p + ".tmp"));
  EXPECT_EQ((Names{"data.txt", "data.txt.tmp"}), Folder());
}

TEST_F(RulesFile, SaveThatCannotWriteLeavesTheOldFile) {
  MYDATA m;
  AddRule(m, "new", 2);
  // The target is a folder: the rename fails, the temporary file goes.
  std::string folder = Path("folder");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(0, m.Save(folder.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(Names{"folder"}, Folder());
  // A folder that does not exist.
  EXPECT_EQ(0, m.Save(Path("nowhere/data.txt").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

// A read-only rules file is not replaced, as Windows refuses to replace a
// read-only file, and the save says why.
TEST_F(RulesFile, SaveRefusesAReadOnlyFile) {
  namespace fs = std::filesystem;
  std::string p = Path("data.txt");
  Put(p, "kept|0001\r\n");
  fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  MYDATA m;
  AddRule(m, "new", 2);
  SetLastError(0);
  EXPECT_EQ(0, m.Save(p.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ("kept|0001\r\n", Get(p));
  EXPECT_EQ(Names{"data.txt"}, Folder());
}

// A name that would end its line or has no end is never stored, so it is
// never written and no path finds it.
TEST_F(RulesFile, AddRefusesNamesTheFileCannotHold) {
  MYDATA m;
  AddRule(m, "/ok", 1);
  for (const char* name : {"/a\r\n/b", "/a\n/b", "/a\r", "\n"}) {
    ENTRY e = Entry(name);
    EXPECT_EQ(-1, m.Add(&e, sizeof e)) << name;
    EXPECT_EQ(0u, m.Find(name));
  }
  ENTRY full;
  memset(&full, 'x', sizeof full);
  EXPECT_EQ(-1, m.Add(&full, sizeof full)) << "no terminating NUL";
  ENTRY ok = Entry("/b");
  EXPECT_EQ(-1, m.Add(&ok, sizeof ok - 1)) << "not a whole rule";
  EXPECT_EQ(-1, m.Add(nullptr, sizeof ok));
  EXPECT_EQ(1, m.Add(&ok, sizeof ok));
  EXPECT_EQ((Rules{{"/ok", 1}, {"/b", 0x12345678}}), RulesOf(m));

  // Put in past the check: still never written.
  ENTRY forged = Entry("/x|1\r\n/bin/sh");
  static_cast<DATA&>(m).Add(&forged, sizeof forged);
  std::string p = Path("data.txt");
  ASSERT_NE(0, m.Save(p.c_str()));
  EXPECT_EQ("/ok|0001\r\n/b|12345678\r\n", Get(p));
}

TEST(RuleList, HoldsAsRule) {
  EXPECT_TRUE(HoldsAsRule(""));
  EXPECT_TRUE(HoldsAsRule("/a|b (deleted)"));
  EXPECT_TRUE(HoldsAsRule(("/" + std::string(258, 'x')).c_str()));
  EXPECT_FALSE(HoldsAsRule(("/" + std::string(259, 'x')).c_str()));
  EXPECT_FALSE(HoldsAsRule("/a\rb"));
  EXPECT_FALSE(HoldsAsRule("/a\nb"));
}

TEST(RuleList, FindAndDeleteOldies) {
  MYDATA m;
  EXPECT_EQ(0u, m.Find("c:\\a.exe"));
  AddRule(m, "c:\\a.exe", 3);
  AddRule(m, "c:\\b.exe", 5);
  AddRule(m, "c:\\a.exe", 7);
  struct Case {
    const char* path;
    DWORD mask;
  } finds[] = {{"C:\\A.EXE", 3}, {"c:\\b.exe", 5}, {"c:\\c.exe", 0}, {"c:\\a.ex", 0}, {"c:\\a.exe.bak", 0}, {"", 0}};
  for (const Case& c : finds) EXPECT_EQ(c.mask, m.Find(c.path)) << c.path;

  // The longest name a rule holds is still found; a longer path never is.
  std::string longest = "/" + std::string(258, 'x');
  AddRule(m, longest, 9);
  for (char& ch : longest) ch = ch == 'x' ? 'X' : ch;
  EXPECT_EQ(9u, m.Find(longest.c_str()));
  EXPECT_EQ(0u, m.Find((longest + "x").c_str()));
  m.Del(m.count - 1);

  m.DeleteOldies(Entry("C:\\A.exe"));  // mask ignored, case ignored, first only
  EXPECT_EQ((Rules{{"c:\\b.exe", 5}, {"c:\\a.exe", 7}}), RulesOf(m));
  EXPECT_EQ(7u, m.Find("c:\\a.exe"));
  m.DeleteOldies(Entry("c:\\absent.exe"));
  EXPECT_EQ(2, m.count);
  m.DeleteOldies(Entry("c:\\b.exe"));
  m.DeleteOldies(Entry("c:\\a.exe"));
  EXPECT_EQ(0, m.count);
  m.DeleteOldies(Entry("c:\\a.exe"));
  EXPECT_EQ(0, m.count);
}

TEST(RuleList, Print) {
  MYDATA m;
  testing::internal::CaptureStdout();
  m.Print();
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  AddRule(m, "c:\\a.exe", 3);
  AddRule(m, "/100%s", 0xFFFFFFFFu);
  testing::internal::CaptureStdout();
  m.Print();
  EXPECT_EQ("3 c:\\a.exe\r\n4294967295 /100%s\r\n", Normalised(testing::internal::GetCapturedStdout()));
}

TEST(RuleList, Strcmpz) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"A", "a", 0},         {"abc", "ABC", 0},   {"ab", "abc", 1},    {"", "", 0},     {"@", "`", 1},
      {"[", "{", 1},         {"\xC9", "\xE9", 1}, {"\xE9", "\xE9", 0}, {"z", "Z", 0},   {"a", "b", 1},
      {"C:\\X", "c:\\x", 0}, {"a", "A\x01", 1},   {"\x80", "\xA0", 1}, {"Zz", "zZ", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, strcmpz(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(c.result, strcmpz(c.b, c.a)) << c.b << " / " << c.a;
  }
}

TEST(RuleList, IsAlpha) {
  for (int b = 0; b < 256; ++b) {
    bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    EXPECT_EQ(letter, IsAlpha(static_cast<char>(b))) << b;
  }
}

TEST(RuleList, LayoutAndDestruction) {
  EXPECT_EQ(264u, sizeof(ENTRY));
  EXPECT_EQ(260u, offsetof(ENTRY, mask));
  EXPECT_EQ(sizeof(DATA), sizeof(MYDATA));
  MYDATA* m = new MYDATA;
  for (int i = 0; i < 50; ++i) AddRule(*m, "rule" + std::to_string(i), static_cast<DWORD>(i));
  EXPECT_EQ(50 * 264u, m->memused);
  delete m;  // the leak checker of the sanitizer build sees every payload go
}

}  // namespace
