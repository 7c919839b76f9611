// A program's rule changed between its forms (a mask, a list of processors
// above 31, set words) through the one change every writer makes: the bytes
// of data.txt after each change, and real processes given the rule at once.
#include "services/rule_change.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <string.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "process/affinity.h"
#include "rules/at_rule.h"
#include "rules/container.h"
#include "services/rules_file.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

std::string Held() {
  std::ifstream f("data.txt", std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void Write(const std::string& bytes) { std::ofstream("data.txt", std::ios::binary | std::ios::trunc) << bytes; }

CpuSet Set(const char* list) {
  CpuSet s;
  EXPECT_TRUE(ParseCpuSet(list, &s)) << list;
  return s;
}

class Change : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    Empty();
  }
  void TearDown() override {
    Empty();
    EnteredScratch::TearDown();
  }
  static void Empty() {
    std::lock_guard<std::mutex> hold(containerLock);
    MYDATA empty;
    container.Swap(empty);
  }
};

// Each change takes out every entry of the path, whatever its form, and
// stores the new rule last; the plain form stays byte for byte as it was.
TEST_F(Change, ARuleMovesBetweenItsForms) {
  using Step = std::function<RuleChange()>;
  const char* a = "/X/A";
  struct Case {
    const char* what;
    Step change;
    bool saved, held;
    std::string file;  // after it
  } cases[] = {
      {"narrow to wide", [&] { return ChangeRule(NULL, a, Set("0,64")); }, true, true,
       ";mine\r\n/x/b|@performance\r\n/x/a|@0,64\r\n"},
      {"wide to narrow", [&] { return ChangeRule(NULL, a, Set("1")); }, true, true,
       ";mine\r\n/x/b|@performance\r\n/x/a|0002\r\n"},
      {"narrow to named", [&] { return ChangeRuleAt(NULL, a, "cache:2,0-1"); }, true, true,
       ";mine\r\n/x/b|@performance\r\n/x/a|@cache:2,0-1\r\n"},
      {"named to a mask", [&] { return ChangeRule(NULL, a, static_cast<DWORD>(4)); }, true, true,
       ";mine\r\n/x/b|@performance\r\n/x/a|0004\r\n"},
      {"a mask to wide at the top", [&] { return ChangeRule(NULL, a, Set("8191")); }, true, true,
       ";mine\r\n/x/b|@performance\r\n/x/a|@8191\r\n"},
      {"named to narrow", [&] { return ChangeRule(NULL, "/x/b", Set("0")); }, true, true,
       ";mine\r\n/x/a|@8191\r\n/x/b|0001\r\n"},
      {"text that would forge a rule", [&] { return ChangeRuleAt(NULL, a, "0|3"); }, false, false,
       ";mine\r\n/x/a|@8191\r\n/x/b|0001\r\n"},
      {"text with a line end", [&] { return ChangeRuleAt(NULL, a, "0\r\n/x/c|3"); }, false, false,
       ";mine\r\n/x/a|@8191\r\n/x/b|0001\r\n"},
      {"wide removed", [&] { return ChangeRule(NULL, a, CpuSet(), true); }, true, true, ";mine\r\n/x/b|0001\r\n"},
      {"nothing left to remove", [&] { return ChangeRule(NULL, a, CpuSet(), true); }, false, false,
       ";mine\r\n/x/b|0001\r\n"},
      {"a new path, named", [&] { return ChangeRuleAt(NULL, "/x/c", "node:1"); }, true, false,
       ";mine\r\n/x/b|0001\r\n/x/c|@node:1\r\n"},
  };
  Write(";mine\r\n/x/a|0003\r\n/x/b|@performance\r\n");
  ASSERT_TRUE(LoadRules());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RuleChange done = c.change();
    EXPECT_EQ(c.saved, done.saved != FALSE);
    EXPECT_EQ(c.held, done.held);
    EXPECT_EQ(c.file, Held());
  }
  std::lock_guard<std::mutex> hold(containerLock);
  std::string text;
  EXPECT_TRUE(FindAtText(container, "/x/c", &text));
  EXPECT_EQ("node:1", text);
  EXPECT_EQ(1u, container.Find("/x/b"));
}

// A file edited by hand may hold a path's rule in several forms; a change
// leaves one, and a removal none.
TEST_F(Change, EveryEntryOfThePathGoes) {
  const std::string file = "/x/a|@64\r\n/x/o|0001\r\n/X/A|0003\r\n/x/a|\r\n/x/a|@performance\r\n";
  struct Case {
    const char* what;
    std::function<RuleChange()> change;
    std::string file;
  } cases[] = {
      {"to named", [] { return ChangeRuleAt(NULL, "/x/a", "node:1"); }, "/x/o|0001\r\n/x/a|@node:1\r\n"},
      {"to wide", [] { return ChangeRule(NULL, "/x/a", Set("64-127")); }, "/x/o|0001\r\n/x/a|@64-127\r\n"},
      {"to narrow", [] { return ChangeRule(NULL, "/x/a", Set("0-1")); }, "/x/o|0001\r\n/x/a|0003\r\n"},
      {"removed", [] { return ChangeRule(NULL, "/x/a", CpuSet(), true); }, "/x/o|0001\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(file);
    Empty();
    ASSERT_TRUE(LoadRules());
    RuleChange done = c.change();
    EXPECT_TRUE(done.saved);
    EXPECT_TRUE(done.held);
    EXPECT_EQ(c.file, Held());
  }
}

// A rule that the list cannot hold is refused whole: nothing is written.
TEST_F(Change, ARuleThatCannotBeHeldChangesNothing) {
  const std::string file = "/x/a|0003\r\n";
  Write(file);
  ASSERT_TRUE(LoadRules());
  std::string tooLong(CpuSet::kLimit * 10, '1');
  RuleChange done = ChangeRuleAt(NULL, "/x/a", tooLong);
  EXPECT_FALSE(done.saved);
  EXPECT_TRUE(done.refused);
  EXPECT_EQ(file, Held());
  std::lock_guard<std::mutex> hold(containerLock);
  EXPECT_EQ(3u, container.Find("/x/a")) << "the rule held stays";
}

// Once saved, the rule is in force on the running program at once: the
// processors of a wide rule that this machine has, all of a list's.
TEST_F(Change, TheProgramGetsTheRuleAtOnce) {
  const CpuSet all = GetSystemProcessors();
  if (all.Count() < 2) GTEST_SKIP() << "needs two processors";
  const int first = all.Lowest();
  CpuSet rest = all;
  rest.Remove(first);
  const int second = rest.Lowest();
  const std::string program = dir_ + "/bin/qvwide";
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), program));
  qvtest::Child child(program, {});
  ASSERT_GT(child.pid(), 0);
  auto On = [&](int cpu) {
    std::vector<uint32_t> masks = qvtest::ThreadMasks(child.pid());
    if (masks.empty()) return ::testing::AssertionFailure() << "no threads";
    for (uint32_t m : masks)
      if (m != (1u << cpu)) return ::testing::AssertionFailure() << "a thread has mask " << std::hex << m;
    return ::testing::AssertionSuccess();
  };
  Write("");
  ASSERT_TRUE(LoadRules());

  CpuSet wide = Set("8191");
  wide.Add(first);
  RuleChange done = ChangeRule(NULL, program.c_str(), wide);
  ASSERT_TRUE(done.saved);
  EXPECT_EQ(1, done.applied.matched);
  EXPECT_EQ(1, done.applied.held) << "the processors of the rule that are here";
  EXPECT_TRUE(On(first));

  done = ChangeRuleAt(NULL, program.c_str(), std::to_string(second) + ",8000-8191");
  ASSERT_TRUE(done.saved);
  EXPECT_EQ(1, done.applied.matched);
  EXPECT_TRUE(On(second));

  done = ChangeRule(NULL, program.c_str(), CpuSet::FromMask(1ull << first));
  ASSERT_TRUE(done.saved);
  EXPECT_TRUE(On(first));
}

}  // namespace
