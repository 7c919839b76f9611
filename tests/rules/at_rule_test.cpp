#include "rules/at_rule.h"

#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rules/rule_line.h"
#include "tests/rules/records.h"
#include "tests/support/scratch.h"

namespace {

// Each entry as the file means it: its mask, or "@" and its text.
using Values = std::vector<std::pair<std::string, std::string>>;

Values ValuesOf(const MYDATA& m) {
  Values out;
  for (int i = 0; i < m.count; ++i) {
    std::string text, value;
    if (AtTextAt(m, i, &text)) {
      value = "@" + text;
    } else {
      value = std::to_string(m.At(i)->mask);
    }
    out.emplace_back(m.At(i)->name, value);
  }
  return out;
}

CpuSet Set(const char* list) {
  CpuSet s;
  EXPECT_TRUE(ParseCpuSet(list, &s)) << list;
  return s;
}

class AtRules : public qvtest::Scratch {
 protected:
  MYDATA* LoadBytes(const std::string& bytes) {
    std::string p = Path("data.txt");
    Put(p, bytes);
    list_.reset(new MYDATA);
    EXPECT_NE(0, list_->Load(p.c_str()));
    return list_.get();
  }
  std::string Saved(MYDATA& m) {
    std::string p = Path("data.txt");
    EXPECT_NE(0, m.Save(p.c_str()));
    return Get(p);
  }
  // Stored as a writer stores it: a mask when it fits, else "@" and the list.
  void Store(MYDATA& m, const char* path, const CpuSet& set) {
    std::string value = RuleValueText(set);
    if (value[0] == '@') {
      ASSERT_GE(AddAtRule(m, path, value.substr(1)), 0);
    } else {
      AddRule(m, path, set.Low32());
    }
  }
  std::unique_ptr<MYDATA> list_;
};

// Each set written and read back: the mask form byte for byte as before up
// to processor 31, the list form from 32 on, which a plain reader takes for
// no rule.
TEST_F(AtRules, RoundTripAcrossTheWidths) {
  struct Case {
    const char* set;
    const char* written;
  } cases[] = {
      {"0", "0001"},     {"31", "80000000"},    {"0-31", "ffffffff"},
      {"0,4-7", "00f1"}, {"32", "@32"},         {"31-32", "@31-32"},
      {"63", "@63"},     {"0-63", "@0-63"},     {"64", "@64"},
      {"0,64", "@0,64"}, {"1023", "@1023"},     {"0-7,64-71,1023", "@0-7,64-71,1023"},
      {"8191", "@8191"}, {"0-8191", "@0-8191"}, {"1,8190-8191", "@1,8190-8191"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    CpuSet set = Set(c.set);
    EXPECT_EQ(c.written, RuleValueText(set));
    MYDATA m;
    Store(m, "/opt/app", set);
    const std::string bytes = std::string("/opt/app|") + c.written + "\r\n";
    ASSERT_EQ(bytes, Saved(m));
    MYDATA* back = LoadBytes(bytes);
    ASSERT_EQ(1, back->count);
    std::string text;
    if (set.Wide()) {
      EXPECT_EQ(0u, back->Find("/opt/app")) << "a plain reader sees no rule";
      ASSERT_TRUE(FindAtText(*back, "/OPT/APP", &text));
      CpuSet read;
      ASSERT_TRUE(ParseCpuSet(text.c_str(), &read));
      EXPECT_EQ(set, read);
    } else {
      EXPECT_EQ(set.Low32(), back->Find("/opt/app"));
      EXPECT_FALSE(FindAtText(*back, "/opt/app", &text));
    }
    EXPECT_EQ(bytes, Saved(*back)) << "saved back byte for byte";
  }
}

TEST_F(AtRules, LinesOfRulesByName) {
  struct Case {
    const char* what;
    std::string bytes;
    Values values;
  } cases[] = {
      {"named sets kept as written",
       "/a|@performance\r\n/b|@cache:2,0-1\r\n/c|@Node:1\r\n",
       {{"/a", "@performance"}, {"/b", "@cache:2,0-1"}, {"/c", "@Node:1"}}},
      {"name folded, text not", "/Opt/X|@One-Per-Core\r\n", {{"/opt/x", "@One-Per-Core"}}},
      {"bare line feed", "/a|@0-7\n", {{"/a", "@0-7"}}},
      {"after the last bar", "/a|b|@64\r\n", {{"/a|b", "@64"}}},
      {"empty name", "|@64\r\n", {{"", "@64"}}},
      {"empty text is still no mask", "/a|@\r\n", {{"/a", "@"}}},
      {"text up to a nul", std::string("/a|@64\0x\r\n", 10), {{"/a", "@64"}}},
      {"blank before the at is no such rule", "/a| @64\r\n", {{"/a", "0"}}},
      {"a bar after it makes the rest the value", "/a|@64|0003\r\n", {{"/a|@64", "3"}}},
      {"a comment is none", ";/a|@64\r\n/b|0001\r\n", {{"/b", "1"}}},
      {"mixed",
       "/a|0003\r\n/b|@64-127\r\n/c|\r\n/d|@efficiency\r\n",
       {{"/a", "3"}, {"/b", "@64-127"}, {"/c", "0"}, {"/d", "@efficiency"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MYDATA* m = LoadBytes(c.bytes);
    EXPECT_EQ(c.values, ValuesOf(*m));
    for (int i = 0; i < m->count && static_cast<size_t>(i) < c.values.size(); ++i) {
      if (c.values[static_cast<size_t>(i)].second[0] == '@') {
        EXPECT_EQ(0u, m->At(i)->mask) << "a plain reader sees no rule";
      }
    }
    EXPECT_EQ(c.bytes, Saved(*m));
  }
}

// FindAtText answers for the entry that Find and IndexOf see: the first of
// the path, in any case.
TEST_F(AtRules, FindAtTextSeesTheFirstEntryOfThePath) {
  MYDATA* m = LoadBytes("/a|\r\n/a|@64\r\n/b|@cache:1\r\n/c|5\r\n/D|@node:1\r\n");
  std::string text;
  EXPECT_FALSE(FindAtText(*m, "/a", &text)) << "the first entry of /a is a plain mask 0";
  ASSERT_TRUE(FindAtText(*m, "/B", &text));
  EXPECT_EQ("cache:1", text);
  EXPECT_FALSE(FindAtText(*m, "/c", &text));
  EXPECT_FALSE(FindAtText(*m, "/nothing", &text));
  ASSERT_TRUE(FindAtText(*m, "/d", &text));
  EXPECT_EQ("node:1", text);
  ENTRY gone;
  memset(&gone, 0, sizeof gone);
  strcpy(gone.name, "/b");
  m->DeleteOldies(gone);
  EXPECT_FALSE(FindAtText(*m, "/b", &text)) << "a removed rule is gone";
  m->DeleteOldies([] {
    ENTRY e;
    memset(&e, 0, sizeof e);
    strcpy(e.name, "/a");
    return e;
  }());
  ASSERT_TRUE(FindAtText(*m, "/a", &text)) << "the second entry of /a is now the first";
  EXPECT_EQ("64", text);

  // The texts go with their list.
  MYDATA other;
  other.Swap(*m);
  EXPECT_FALSE(FindAtText(*m, "/a", &text));
  ASSERT_TRUE(FindAtText(other, "/a", &text));
  EXPECT_EQ("64", text);
}

TEST_F(AtRules, AddAtRuleRefusesWhatWouldNotReadBack) {
  std::string room(kAtLineBytes - 264, '1');  // fits beside any name
  struct Case {
    const char* what;
    std::string path, text;
    bool stored;
  } cases[] = {
      {"set words", "/a", "performance", true},
      {"a long list", std::string(259, 'n'), room, true},
      {"empty", "/a", "", false},
      {"a bar would start another value", "/a", "0|3", false},
      {"cr", "/a", "0\r1", false},
      {"lf", "/a", "0\n/b|3", false},
      {"nul", "/a",
       std::string("0\0"
                   "1",
                   3),
       false},
      {"too long for any reader", "/a", std::string(kAtLineBytes, '1'), false},
      {"path too long", std::string(260, 'n'), "64", false},
      {"path with a line end", "/a\n/b", "64", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MYDATA m;
    int at = AddAtRule(m, c.path.c_str(), c.text);
    EXPECT_EQ(c.stored, at >= 0);
    EXPECT_EQ(c.stored ? 1 : 0, m.count);
    if (!c.stored) continue;
    std::string bytes = Saved(m);
    MYDATA* back = LoadBytes(bytes);
    std::string text;
    ASSERT_TRUE(FindAtText(*back, c.path.c_str(), &text));
    EXPECT_EQ(c.text, text);
    EXPECT_EQ(bytes, Saved(*back));
  }
}

// A rule of scattered processors on a big machine is longer than the plain
// reader's line; it loads as the same rule, and one too long for any stays
// a kept line, which is no rule.
TEST_F(AtRules, LongListsLoadAsRules) {
  CpuSet evens;
  for (int cpu = 0; cpu < CpuSet::kLimit; cpu += 2) evens.Add(cpu);
  MYDATA m;
  Store(m, "/opt/app", evens);
  std::string bytes = Saved(m);
  ASSERT_GT(bytes.size(), kLineBytes);
  MYDATA* back = LoadBytes(";before\r\n" + bytes + "/b|0003\r\n");
  ASSERT_EQ(2, back->count);
  std::string text;
  ASSERT_TRUE(FindAtText(*back, "/opt/app", &text));
  CpuSet read;
  ASSERT_TRUE(ParseCpuSet(text.c_str(), &read));
  EXPECT_EQ(evens, read);
  EXPECT_EQ(3u, back->Find("/b"));
  EXPECT_TRUE(";before\r\n" + bytes + "/b|0003\r\n" == Saved(*back)) << "saved back byte for byte";

  std::string tooLong = "/c|@" + std::string(kAtLineBytes, '1') + "\r\n";
  back = LoadBytes(tooLong + "/b|0003\r\n");
  EXPECT_EQ((Values{{"/b", "3"}}), ValuesOf(*back));
  EXPECT_TRUE(tooLong + "/b|0003\r\n" == Saved(*back)) << "kept byte for byte";
  std::string longPlain = "/c|" + std::string(600, '1') + "\r\n";
  back = LoadBytes(longPlain);
  EXPECT_EQ(0, back->count) << "a long line of a mask is still none";
}

// The list's other changes keep each rule's text with its rule: a removal
// before it, a change of another rule, a load appended after.
TEST_F(AtRules, TextsFollowTheirRulesThroughChanges) {
  MYDATA* m = LoadBytes("/a|@64\r\n;x\r\n/b|0001\r\n/c|@performance\r\n");
  MYDATA::Taken taken = m->TakeOut("/a");
  ASSERT_EQ(1u, taken.entries.size());
  EXPECT_EQ((Values{{"/b", "1"}, {"/c", "@performance"}}), ValuesOf(*m));
  AddRule(*m, "/d", 2);
  EXPECT_EQ(";x\r\n/b|0001\r\n/c|@performance\r\n/d|0002\r\n", Saved(*m));
  m->Del(m->count - 1);
  m->PutBack(taken);
  EXPECT_EQ((Values{{"/a", "@64"}, {"/b", "1"}, {"/c", "@performance"}}), ValuesOf(*m));
  EXPECT_EQ("/a|@64\r\n;x\r\n/b|0001\r\n/c|@performance\r\n", Saved(*m));

  std::string p = Path("more.txt");
  Put(p, "/e|@node:1\r\n");
  ASSERT_NE(0, m->Load(p.c_str()));
  std::string text;
  ASSERT_TRUE(FindAtText(*m, "/e", &text));
  EXPECT_EQ("node:1", text);
  ASSERT_TRUE(FindAtText(*m, "/c", &text));
  EXPECT_EQ("performance", text);

  // An entry of mask 0 put in plainly where an "@" rule was is no "@" rule.
  m->DeleteOldies([] {
    ENTRY e;
    memset(&e, 0, sizeof e);
    strcpy(e.name, "/e");
    return e;
  }());
  AddRule(*m, "/e", 0);
  EXPECT_FALSE(FindAtText(*m, "/e", &text));
}

TEST(AtRuleLine, AtTextOfLine) {
  struct Case {
    std::string line;
    bool at;
    const char* text;
  } cases[] = {
      {"/a|@0-7\r\n", true, "0-7"},
      {"/a|@0-7", true, "0-7"},
      {"/a|@0-7\n", true, "0-7"},
      {"/a|@\r\n", true, ""},
      {"/a|0003\r\n", false, ""},
      {"/a|\r\n", false, ""},
      {"/a@0-7\r\n", false, ""},
      {";/a|@0-7\r\n", false, ""},
      {"/a|@0|1\r\n", false, ""},
      {"/a|@0\r1\r\n", true, "0\r1"},
      {std::string("/a|@7\0|3\r\n", 10), true, "7"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text;
    EXPECT_EQ(c.at, AtTextOfLine(c.line.data(), c.line.size(), &text));
    if (c.at) {
      EXPECT_EQ(c.text, text);
    }
  }
}

}  // namespace
