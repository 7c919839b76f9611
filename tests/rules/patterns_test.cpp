// Rules that name many programs: what a pattern matches, which rule holds a
// program where several could, and a program's match kept only while the
// patterns stay as they were.
#include <gtest/gtest.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/win.h"
#include "rules/mydata.h"
#include "rules/at_rule.h"
#include "rules/patterns.h"
#include "tests/support/tempdir.h"

namespace {

void AddRule(MYDATA& list, const std::string& name, DWORD mask) {
  ENTRY e;
  memset(&e, 0, sizeof e);
  memcpy(e.name, name.data(), name.size());
  e.mask = mask;
  ASSERT_GE(list.Add(&e, sizeof e), 0) << name;
}

TEST(Patterns, MatchAsTheRulesFileSays) {
  struct Case {
    const char* name;
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"star within a name", "/opt/app-*/bin/app", "/opt/app-1.2/bin/app", true},
      {"star matches nothing", "/opt/app-*/bin/app", "/opt/app-/bin/app", true},
      {"star stops at a slash", "/opt/*/app", "/opt/a/b/app", false},
      {"star stops at a backslash", "c:\\tools\\*\\app.exe", "c:\\tools\\a\\b\\app.exe", false},
      {"star over a backslash's folder", "c:\\tools\\*\\app.exe", "c:\\tools\\v2\\app.exe", true},
      {"two stars cross slashes", "/opt/**/app", "/opt/a/b/c/app", true},
      {"slash-two-stars-slash is one slash too", "/opt/**/app", "/opt/app", true},
      {"two stars at the end", "/home/**", "/home/u/.local/bin/tool", true},
      {"two stars need the slash before", "/opt/**/app", "/optx/app", false},
      {"two stars within a name", "/opt/a**z", "/opt/a/b/z", true},
      {"three stars as two", "/opt/***/app", "/opt/a/b/app", true},
      {"question mark is one byte", "/usr/bin/python3.?", "/usr/bin/python3.9", true},
      {"question mark is not two", "/usr/bin/python3.?", "/usr/bin/python3.11", false},
      {"question mark is no slash", "/usr/bin?python", "/usr/bin/python", false},
      {"question mark is a byte beyond ASCII", "/opt/caf?", "/opt/caf\xe9", true},
      {"letters in any case", "/OPT/*/App", "/opt/Tool/APP", true},
      {"only ASCII letters fold", "/opt/\xc9*", "/opt/\xe9t\xe9", false},
      {"whole path: no prefix match", "/usr/bin/*", "/usr/bin/a/b", false},
      {"whole path: no suffix match", "*/bin/app", "/usr/bin/app/x", false},
      {"leading star is one name", "*/app", "/opt/app", false},
      {"leading two stars", "**/app", "/opt/x/app", true},
      {"a star matches a star", "/opt/a*b", "/opt/a*b", true},
      {"backtracking over a repeated part", "/opt/*ab*ab", "/opt/xabyabzab", true},
      {"backtracking that fails", "/opt/*ab*ab", "/opt/xabyaba", false},
      {"empty path", "*", "", true},
      {"a star on an empty name before a slash", "/opt/*/x", "/opt//x", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesPattern(c.pattern, strlen(c.pattern), c.path, strlen(c.path)), c.matches)
        << c.name << ": " << c.pattern << " against " << c.path;
}

TEST(Patterns, TellPatternsAndTheirLiteralPrefix) {
  EXPECT_FALSE(IsPatternRule("/usr/bin/make"));
  EXPECT_TRUE(IsPatternRule("/usr/bin/*"));
  EXPECT_TRUE(IsPatternRule("/usr/bin/python3.?"));
  EXPECT_EQ(LiteralPrefix("/opt/a*/b", 9), 6u);
  EXPECT_EQ(LiteralPrefix("/opt/a?/b", 9), 6u);
  EXPECT_EQ(LiteralPrefix("/opt/ab", 7), 7u);
}

// Which rule holds a program: its exact rule (data.txt's first), then the
// pattern of the longest literal prefix, data.txt's first among equals, then
// the first in the file.
TEST(Patterns, PrecedenceOfExactRulesPatternsAndFiles) {
  struct Rule {
    bool dir;  // rules.d's, else data.txt's
    const char* name;
    DWORD mask;
  };
  struct Case {
    const char* name;
    std::vector<Rule> rules;
    const char* path;
    DWORD held;  // the mask of the rule that holds it, 0 for none
  };
  const Case cases[] = {
      {"exact before a pattern of data.txt", {{false, "/opt/*/app", 1}, {false, "/opt/v1/app", 2}}, "/opt/v1/app", 2},
      {"exact before a longer pattern", {{false, "/opt/v1/ap?", 1}, {false, "/opt/v1/app", 2}}, "/opt/v1/app", 2},
      {"exact of rules.d before a pattern of data.txt",
       {{false, "/opt/*/app", 1}, {true, "/opt/v1/app", 2}},
       "/opt/v1/app",
       2},
      {"exact of data.txt before the same of rules.d",
       {{true, "/opt/v1/app", 1}, {false, "/opt/v1/app", 2}},
       "/opt/v1/app",
       2},
      {"exact in any case", {{false, "/opt/*", 1}, {false, "/opt/app", 2}}, "/OPT/App", 2},
      {"the first of two exact rules", {{false, "/opt/app", 1}, {false, "/opt/app", 2}}, "/opt/app", 1},
      {"an exact rule of mask 0 is none", {{false, "/opt/*", 1}, {false, "/opt/app", 0}}, "/opt/app", 1},
      {"a pattern of mask 0 is none", {{false, "/opt/a*", 0}, {false, "/opt/*", 3}}, "/opt/app", 3},
      {"longest literal prefix", {{false, "/opt/*", 1}, {false, "/opt/ap*", 2}, {false, "/o*", 4}}, "/opt/app", 2},
      {"longest prefix, not most literal bytes",
       {{false, "/opt/*/x/y/z/app", 1}, {false, "/opt/a**", 2}},
       "/opt/a/x/y/z/app",
       2},
      {"equal prefixes: the first in the file", {{false, "/opt/*/app", 1}, {false, "/opt/**", 2}}, "/opt/v/app", 1},
      {"equal prefixes: data.txt before rules.d", {{true, "/opt/*/app", 1}, {false, "/opt/**", 2}}, "/opt/v/app", 2},
      {"a longer prefix of rules.d before data.txt's",
       {{true, "/opt/v*/app", 1}, {false, "/opt/*/app", 2}},
       "/opt/v1/app",
       1},
      {"a pattern that does not match holds nothing", {{false, "/opt/*/app", 1}}, "/opt/a/b/app", 0},
      {"a path that is a pattern's own text", {{false, "/opt/*/app", 1}}, "/opt/*/app", 1},
      {"nothing at all", {}, "/opt/app", 0},
  };
  for (const Case& c : cases) {
    MYDATA data, dir;
    for (const Rule& r : c.rules) AddRule(r.dir ? dir : data, r.name, r.mask);
    // Twice: the second from what the first kept.
    for (int round = 0; round < 2; ++round) {
      RuleAt held = HoldingRule(data, dir, c.path);
      EXPECT_EQ(held ? held.entry()->mask : 0, c.held) << c.name << " (round " << round << ")";
    }
  }
}

// A program's match is kept by its path: it must be worked out again when
// the patterns change, and only then.
TEST(Patterns, MatchIsWorkedOutAgainWhenThePatternsChange) {
  MYDATA data, dir;
  AddRule(data, "/opt/*/app", 1);
  AddRule(data, "/usr/bin/make", 8);
  EXPECT_EQ(HoldingRule(data, dir, "/opt/v1/app").entry()->mask, 1u);
  EXPECT_FALSE(HoldingRule(data, dir, "/opt/v2/tool"));

  // A more specific pattern, added after the first look, holds it now.
  AddRule(data, "/opt/v1/*", 2);
  EXPECT_EQ(HoldingRule(data, dir, "/opt/v1/app").entry()->mask, 2u);
  // A path that matched nothing may match now.
  AddRule(dir, "/opt/v2/*", 4);
  EXPECT_EQ(HoldingRule(data, dir, "/opt/v2/tool").entry()->mask, 4u);

  // A rule removed: the places of those after it move.
  data.Del(0);
  EXPECT_EQ(HoldingRule(data, dir, "/opt/v1/app").entry()->mask, 2u);
  data.Del(1);  // "/opt/v1/*"
  EXPECT_FALSE(HoldingRule(data, dir, "/opt/v1/app"));

  // The list replaced by another of the same patterns at other places.
  MYDATA other;
  AddRule(other, "/usr/bin/make", 8);
  AddRule(other, "/opt/v1/*", 16);
  data.Swap(other);
  EXPECT_EQ(HoldingRule(data, dir, "/opt/v1/app").entry()->mask, 16u);
  // A change of a pattern's mask in the same place is seen too: the entry is read each time.
  data.Del(1);
  AddRule(data, "/opt/v1/*", 32);
  EXPECT_EQ(HoldingRule(data, dir, "/opt/v1/app").entry()->mask, 32u);
}

// Many paths, more than are kept: every one still gets its own match.
TEST(Patterns, ManyPathsEachGetTheirOwnMatch) {
  MYDATA data, dir;
  AddRule(data, "/opt/even/*", 1);
  AddRule(data, "/opt/odd/*", 2);
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 40000; ++i) {
      std::string path = std::string(i % 2 ? "/opt/odd/" : "/opt/even/") + std::to_string(i);
      RuleAt held = HoldingRule(data, dir, path.c_str());
      ASSERT_TRUE(held) << path;
      ASSERT_EQ(held.entry()->mask, i % 2 ? 2u : 1u) << path;
    }
}

}  // namespace

namespace {

// A rule of an "@" text (an entry of mask 0 with its line kept) holds
// programs as any rule does, exact or a pattern; a line of mask 0 holds none.
TEST(Patterns, AtRulesHoldAsAnyRule) {
  const std::string dir = qvtest::MakeTempDir("qv-patterns-");
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "/data.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << "/opt/v1/*|0\r\n/opt/*/app|@0-1\r\n/usr/bin/make|@performance\r\n";
  }
  MYDATA data, none;
  ASSERT_TRUE(data.Load(file.c_str()));
  struct Case {
    const char* path;
    const char* rule;  // the name of the entry that holds it, "" for none
  };
  const Case cases[] = {
      {"/opt/v1/app", "/opt/*/app"},  // the longer pattern of mask 0 holds nothing
      {"/opt/v2/app", "/opt/*/app"},
      {"/usr/bin/make", "/usr/bin/make"},
      {"/opt/v1/tool", ""},
  };
  for (const Case& c : cases) {
    RuleAt held = HoldingRule(data, none, c.path);
    EXPECT_EQ(held ? std::string(held.entry()->name) : std::string(), c.rule) << c.path;
    if (held) {
      std::string text;
      EXPECT_TRUE(AtTextAt(data, held.at, &text)) << c.path;
    }
  }
  qvtest::RemoveTree(dir);
}

}  // namespace
