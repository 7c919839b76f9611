// The enforcement pass, the apply walk and the enforcement thread against real
// processes: copies of qv_sleeper under mixed-case folders, checked with the
// kernel's view of every thread.
#include <gtest/gtest.h>
#include <limits.h>
#include <sched.h>
#include <string.h>
#include <signal.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/linux_kernel/start.h"
#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "process/status.h"
#include "tests/process/cpuset_group.h"
#include "rules/container.h"
#include "tests/support/process.h"
#include "util/cpulist.h"

namespace {

using qvtest::Child;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

void ClearRules() {
  std::lock_guard<std::mutex> hold(containerLock);
  while (container.GetCount() > 0) container.Del(0);
}

void AddRule(const std::string& path, DWORD mask) {
  ENTRY e;
  memset(&e, 0, sizeof e);
  strncpy(e.name, path.c_str(), sizeof e.name - 1);
  e.mask = mask;
  std::lock_guard<std::mutex> hold(containerLock);
  container.Add(&e, sizeof e);
}

bool AllThreads(pid_t pid, uint32_t mask) {
  std::vector<uint32_t> masks = qvtest::ThreadMasks(pid);
  if (masks.empty()) return false;
  for (uint32_t m : masks)
    if (m != mask) return false;
  return true;
}

// Three instances of a target under a mixed-case folder (four threads each),
// and one same-named executable in another folder.
class Enforce : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qvtest::OnlineCount() < 2) GTEST_SKIP() << "needs two processors";
    online = qvtest::OnlineMask();
    a = 1u << __builtin_ctz(online);
    b = 1u << __builtin_ctz(online & ~a);
    dir = qvtest::MakeTempDir("qvEnforce");
    ASSERT_FALSE(dir.empty());
    target = dir + "/Pinned App/QvTarget.Bin";
    other = dir + "/Elsewhere/QvTarget.Bin";
    ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), target));
    ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), other));
    for (int i = 0; i < 3; ++i) {
      instances.emplace_back(target, std::vector<std::string>{"4"});
      ASSERT_GT(instances.back().pid(), 0);
    }
    stranger = Child(other, {"4"});
    ASSERT_GT(stranger.pid(), 0);
    rule = Lower(target);
    ClearRules();
    savedInterval = Thread1Interval;
    savedLook = Thread1LookInterval;
    savedQuick = Thread1QuickLookInterval;
    savedQuickLooks = Thread1QuickLooks;
  }
  void TearDown() override {
    if (thread) {
      StopThread1(thread);
      CloseHandle(thread);
    }
    QvSetModuleAbsent("PSAPI.DLL", false);
    Thread1Report = nullptr;
    Thread1Interval = savedInterval;
    Thread1LookInterval = savedLook;
    Thread1QuickLookInterval = savedQuick;
    Thread1QuickLooks = savedQuickLooks;
    Thread1AfterLook = nullptr;
    Thread1AfterPass = nullptr;
    QvSetProgramStartsAbsent(false);
    ClearRules();
    instances.clear();
    stranger.End();
    qvtest::RemoveTree(dir);
  }
  void StartThread1(DWORD interval) {
    Thread1Interval = interval;
    DWORD id;
    thread = CreateThread(nullptr, 0, Thread1, nullptr, 0, &id);
    ASSERT_NE(thread, nullptr);
  }
  bool TargetsAre(uint32_t mask) {
    for (const Child& c : instances)
      if (!AllThreads(c.pid(), mask)) return false;
    return true;
  }

  uint32_t online = 0, a = 0, b = 0;
  std::string dir, target, other, rule;
  std::vector<Child> instances;
  Child stranger;
  HANDLE thread = nullptr;
  DWORD savedInterval = 10000;
  DWORD savedLook = 1000;
  DWORD savedQuick = 100;
  int savedQuickLooks = 10;
};

TEST_F(Enforce, PassAppliesTheRuleToEveryInstanceAndThreadOnly) {
  AddRule(rule, a);
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  EXPECT_TRUE(TargetsAre(a));
  for (const Child& c : instances) EXPECT_EQ(qvtest::TasksetMask(c.pid()), a);
  EXPECT_TRUE(AllThreads(stranger.pid(), online)) << "same file name, other folder";
}

// What a rule names is all it reaches: a longer path is not cut to fit it, an
// image in a memory file is no file, and a process whose main thread ended is
// still its program.
TEST_F(Enforce, RuleReachesOnlyTheProgramItNames) {
  std::string longest = qvtest::FolderOfLength(dir + "/Long", 250) + "/QvTarget";
  std::string longer = longest + std::string(41, 'x');
  std::string exited = dir + "/Exited/QvTarget";
  for (const std::string& exe : {longest, longer, exited})
    ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), exe)) << exe;
  Child fits(longest, {"2"}), over(longer, {"2"}), ended(exited, {"3", "--main-exits"});
  Child memfd(qvtest::SleeperPath(), {"--from-memfd", "2"});
  ASSERT_TRUE(fits.pid() > 0 && over.pid() > 0 && ended.pid() > 0 && memfd.pid() > 0);
  ASSERT_TRUE(qvtest::WaitMainThreadEnded(ended.pid()));
  AddRule(Lower(longest), a);
  AddRule(Lower(exited), a);
  AddRule("/memfd:qv-sleeper", a);
  AddRule("/memfd:qv-sleeper (deleted)", a);
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  EXPECT_TRUE(AllThreads(fits.pid(), a));
  EXPECT_TRUE(AllThreads(over.pid(), online)) << "a longer path that starts alike";
  EXPECT_TRUE(AllThreads(memfd.pid(), online));
  for (pid_t tid : qvtest::ThreadIds(ended.pid())) {
    if (tid == ended.pid()) continue;  // the ended main thread
    EXPECT_EQ(qvtest::ThreadMask(ended.pid(), tid), a) << "thread " << tid;
  }
}

TEST_F(Enforce, RuleMatchesWhateverTheCaseOfThePath) {
  std::string upper = rule;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  AddRule(upper, b);
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  EXPECT_TRUE(TargetsAre(b));
  EXPECT_TRUE(AllThreads(stranger.pid(), online));
}

TEST_F(Enforce, MaskChangedFromOutsideIsSetBackByTheNextPass) {
  AddRule(rule, a);
  StartThread1(50);
  ASSERT_TRUE(qvtest::PollUntil([&] { return TargetsAre(a); }));
  for (const Child& c : instances) ASSERT_TRUE(qvtest::TasksetAll(c.pid(), b));
  ASSERT_TRUE(qvtest::PollUntil([&] { return TargetsAre(a); }));
  EXPECT_TRUE(AllThreads(stranger.pid(), online));
}

TEST_F(Enforce, NoRuleOrARuleOfMaskZeroLeavesTheProcessAlone) {
  for (const Child& c : instances) ASSERT_TRUE(qvtest::TasksetAll(c.pid(), b));
  AddRule(Lower(other) + ".not", a);
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  EXPECT_TRUE(TargetsAre(b));
  AddRule(rule, 0);
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  EXPECT_TRUE(TargetsAre(b));
  // A rule gone from the list gives no other mask.
  ClearRules();
  AddRule(rule, a);
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  ASSERT_TRUE(TargetsAre(a));
  for (const Child& c : instances) ASSERT_TRUE(qvtest::TasksetAll(c.pid(), b));
  ClearRules();
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  EXPECT_TRUE(TargetsAre(b));
}

TEST_F(Enforce, AbsentProcessorOrZeroIsRefusedAndChangesNothing) {
  pid_t pid = instances[0].pid();
  SetProcessAffinity(pid, a);
  ASSERT_TRUE(AllThreads(pid, a));
  SetProcessAffinity(pid, 0);
  EXPECT_TRUE(AllThreads(pid, a));
  if (online != 0xFFFFFFFFu) {
    SetProcessAffinity(pid, b | (1u << __builtin_ctz(~online)));
    EXPECT_TRUE(AllThreads(pid, a));
  }
  EXPECT_EQ(GetProcessAffinity(pid), a);
}

// Stand-in "Kernel32.dll" that counts the sets asked of the system.
int setsAsked = 0;
BOOL CountSet(HANDLE, DWORD_PTR) {
  ++setsAsked;
  return FALSE;
}

// A rule from a machine with more processors: this machine's share of it, or,
// when it has none, the processes as they are and one line for the rule.
TEST_F(Enforce, RuleNamingAbsentProcessorsGivesThosePresentOrIsToldOnce) {
  if (online == 0xFFFFFFFFu) GTEST_SKIP() << "every processor a rule can name is here";
  const DWORD absent = 1u << __builtin_ctz(~online);
  // Another rule of absent processors only, where the machine lacks two.
  const DWORD rest = ~online & ~absent;
  const DWORD absentMore = absent | (rest & (~rest + 1));
  const size_t more = absentMore != absent;
  std::vector<std::string> told;
  static std::vector<std::string>* sink;
  sink = &told;
  Thread1Tell = [](const std::string& text) { sink->push_back(text); };

  struct Case {
    const char* what;
    DWORD rule;
    DWORD after;  // every thread of every instance, each pinned to b before
    size_t told;  // lines told so far
  } cases[] = {
      {"present and absent", a | absent, a, 0},    {"absent only", absent, b, 1},
      {"absent only, a pass later", absent, b, 1}, {"absent only, changed", absentMore, b, 1 + more},
      {"present again", a | absent, a, 1 + more},  {"absent only, once more", absent, b, 2 + more},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Child& i : instances) ASSERT_TRUE(qvtest::TasksetAll(i.pid(), b));
    ClearRules();
    AddRule(rule, c.rule);
    if (!(c.rule & online)) {
      QvExport set[] = {{"SetProcessAffinityMask", Export(CountSet)}};
      QvStandInModule("Kernel32.dll", set, 1);
    }
    setsAsked = 0;
    ASSERT_EQ(EnforcementPass(), 1);
    QvClearStandIn("Kernel32.dll");
    EXPECT_EQ(setsAsked, 0) << "asked for a mask the system refuses";
    EXPECT_TRUE(TargetsAre(c.after));
    EXPECT_TRUE(AllThreads(stranger.pid(), online));
    EXPECT_EQ(told.size(), c.told);
  }
  Thread1Tell = nullptr;
  ASSERT_FALSE(told.empty());
  const std::string& line = told[0];
  std::string present = FormatCpuList(online, ",");
  EXPECT_NE(line.find(rule), std::string::npos) << line;
  EXPECT_NE(line.find("processors " + std::to_string(__builtin_ctz(absent)) + ","), std::string::npos) << line;
  EXPECT_NE(line.find("(it has " + present + ")"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

// The system's answers to a set, for the account the pass keeps.
BOOL DenySet(HANDLE, DWORD_PTR) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}
BOOL RefuseSet(HANDLE, DWORD_PTR) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Each instance is reported once for its first pinning and once for each
// cause that keeps it off its processors, however many passes meet it.
TEST_F(Enforce, ReportTellsEachInstanceOncePerCause) {
  std::vector<std::string> told;
  static std::vector<std::string>* sink;
  sink = &told;
  Thread1Report = [](const std::string& text) { sink->push_back(text); };
  AddRule(rule, a);
  auto count = [&](const std::string& part, pid_t pid) {
    size_t n = 0;
    for (const std::string& line : told)
      if (line.find(part) != std::string::npos && line.find("pid " + std::to_string(pid) + " (") != std::string::npos)
        n++;
    return n;
  };
  struct Case {
    const char* what;
    BOOL (*set)(HANDLE, DWORD_PTR);  // null: the system's own
    const char* part;                // told once for each instance, from this pass on
    size_t more;                     // lines this pass
  } cases[] = {
      {"first pinning", nullptr, "pinned", 3},
      {"set back after a change from outside", nullptr, "pinned", 0},
      {"another user's", DenySet, "another user's process", 3},
      {"another user's, a pass later", DenySet, "another user's process", 0},
      {"refused", RefuseSet, "refused by the system", 3},
      {"refused, a pass later", RefuseSet, "refused by the system", 0},
      {"pinned again", nullptr, "pinned", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Child& i : instances) ASSERT_TRUE(qvtest::TasksetAll(i.pid(), b));
    if (c.set) {
      QvExport set[] = {{"SetProcessAffinityMask", Export(c.set)}};
      QvStandInModule("Kernel32.dll", set, 1);
    }
    size_t before = told.size();
    ASSERT_EQ(EnforcementPass(), 1);
    QvClearStandIn("Kernel32.dll");
    EXPECT_EQ(told.size() - before, c.more);
    for (const Child& i : instances) EXPECT_EQ(count(c.part, i.pid()), 1u) << i.pid();
  }
  // A new instance is told on its own; the others are not told again.
  instances.emplace_back(target, std::vector<std::string>{"4"});
  ASSERT_GT(instances.back().pid(), 0);
  size_t before = told.size();
  ASSERT_EQ(EnforcementPass(), 1);
  EXPECT_EQ(told.size() - before, 1u);
  EXPECT_EQ(count("pinned", instances.back().pid()), 1u);
  ASSERT_FALSE(told.empty());
  EXPECT_NE(told.back().find("(" + target + ") to CPU " + FormatCpuList(a, ",")), std::string::npos) << told.back();
  EXPECT_EQ(told.back().find('\n'), std::string::npos);
}

TEST_F(Enforce, ApplyWalkSetsEveryInstanceOfFname) {
  strcpy(fname, rule.c_str());
  ASSERT_EQ(EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(b)), 1);
  EXPECT_TRUE(TargetsAre(b));
  EXPECT_TRUE(AllThreads(stranger.pid(), online));
  ASSERT_EQ(EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(b)), 1);  // already so: set again
  EXPECT_TRUE(TargetsAre(b));
  fname[0] = '\0';
}

// Every present processor that a box names frees: each thread of each
// instance on every online processor as the kernel lists them, which on a
// machine with more than 32 includes those no box names.
TEST_F(Enforce, ApplyWalkWithEveryPresentProcessorFreesOnTheWholeMachine) {
  auto freed = [](pid_t pid) {
    std::vector<std::string> lists = qvtest::ThreadLists(pid);
    for (const std::string& list : lists)
      if (list != qvtest::OnlineList()) return false;
    return !lists.empty();
  };
  strcpy(fname, rule.c_str());
  ASSERT_EQ(EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(a)), 1);
  ASSERT_TRUE(TargetsAre(a));
  ASSERT_EQ(EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(GetCPUMask())), 1);
  for (const Child& c : instances) EXPECT_TRUE(freed(c.pid())) << c.pid();
  fname[0] = '\0';

  pid_t pid = instances[0].pid();
  SetProcessAffinity(pid, b);
  ASSERT_TRUE(AllThreads(pid, b));
  FreeProcessAffinity(pid);
  EXPECT_TRUE(freed(pid));
  EXPECT_TRUE(AllThreads(stranger.pid(), online));
}

// Save and --set of a mask naming processors this machine lacks: those it
// has, freed when that is all of them, none left alone.
TEST_F(Enforce, ApplyWalkGivesThePresentProcessorsOfItsMask) {
  if (online == 0xFFFFFFFFu) GTEST_SKIP() << "every processor a box can name is here";
  const DWORD absent = 1u << __builtin_ctz(~online);
  struct Case {
    const char* what;
    DWORD mask;
    DWORD after;
  } cases[] = {
      {"present and absent", a | absent, a},
      {"every present one and absent", online | absent, online},
      {"absent only", absent, b},
  };
  strcpy(fname, rule.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Child& i : instances) ASSERT_TRUE(qvtest::TasksetAll(i.pid(), b));
    if (!(c.mask & online)) {
      QvExport set[] = {{"SetProcessAffinityMask", Export(CountSet)}};
      QvStandInModule("Kernel32.dll", set, 1);
    }
    setsAsked = 0;
    ASSERT_EQ(EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(c.mask)), 1);
    QvClearStandIn("Kernel32.dll");
    EXPECT_EQ(setsAsked, 0) << "asked for a mask the system refuses";
    EXPECT_TRUE(TargetsAre(c.after));
  }
  fname[0] = '\0';
}

// Stand-in "PSAPI.DLL" that lists the stranger without a path.
DWORD namelessPid = 0;
BOOL ListNameless(DWORD* ids, DWORD, DWORD* returned) {
  ids[0] = namelessPid;
  *returned = 4;
  return TRUE;
}
BOOL OneModule(HANDLE, HMODULE* m, DWORD, DWORD* needed) {
  m[0] = reinterpret_cast<HMODULE>(uintptr_t{1});
  *needed = sizeof(HMODULE);
  return TRUE;
}
DWORD NoName(HANDLE, HMODULE, LPSTR, DWORD) { return 0; }

TEST_F(Enforce, EmptyFnameDoesNotMatchNamelessProcesses) {
  namelessPid = static_cast<DWORD>(stranger.pid());
  QvExport exports[] = {{"EnumProcesses", Export(ListNameless)},
                        {"EnumProcessModules", Export(OneModule)},
                        {"GetModuleFileNameExA", Export(NoName)}};
  QvStandInModule("PSAPI.DLL", exports, 3);
  fname[0] = '\0';
  EXPECT_EQ(EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(a)), 1);
  QvClearStandIn("PSAPI.DLL");
  EXPECT_TRUE(AllThreads(stranger.pid(), online));
}

// What the pass and the apply walk count is what the kernel shows afterwards:
// a set the system refuses (CountSet) is not an instance held.
TEST_F(Enforce, CountsOnlyTheInstancesThatEndOnTheirProcessors) {
  const DWORD absent = online == 0xFFFFFFFFu ? 0 : 1u << __builtin_ctz(~online);
  struct Case {
    const char* what;
    DWORD before, mask;
    bool refused;
    int held;
  };
  const Case cases[] = {
      {"already so", b, b, false, 3},
      {"changed", a, b, false, 3},
      {"refused", a, b, true, 0},
      {"freed", a, GetCPUMask(), false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int walk = 0; walk < 2; walk++) {
      SCOPED_TRACE(walk ? "apply walk" : "pass");
      for (const Child& i : instances) ASSERT_TRUE(qvtest::TasksetAll(i.pid(), c.before));
      if (c.refused) {
        QvExport set[] = {{"SetProcessAffinityMask", Export(CountSet)}};
        QvStandInModule("Kernel32.dll", set, 1);
      }
      if (walk == 0) {
        ClearRules();
        AddRule(rule, c.mask);
        ASSERT_EQ(EnforcementPass(), 1);
        QvClearStandIn("Kernel32.dll");
        EXPECT_EQ(PassHeld(), c.held);
      } else {
        strcpy(fname, rule.c_str());
        TakeSetCount();
        ASSERT_EQ(EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(c.mask)), 1);
        QvClearStandIn("Kernel32.dll");
        SetCount n = TakeSetCount();
        EXPECT_EQ(n.matched, 3);
        EXPECT_EQ(n.held, c.held);
        EXPECT_EQ(TakeSetCount().matched, 0) << "a take empties the count";
        fname[0] = '\0';
      }
    }
  }
  // A rule naming none of this machine's processors holds nothing.
  if (absent) {
    ClearRules();
    AddRule(rule, absent);
    ASSERT_EQ(EnforcementPass(), 1);
    EXPECT_EQ(PassHeld(), 0);
  }
  // The stranger shares the target's name in another folder: never counted.
  ClearRules();
  AddRule(Lower(other), b);
  ASSERT_EQ(EnforcementPass(), 1);
  EXPECT_EQ(PassHeld(), 1);
}

// After each pass the thread tells its counts to whoever listens.
std::atomic<int> toldRules{-1}, toldHeld{-1};
HANDLE toldPass;
void AfterPass(int rules, int held) {
  toldRules = rules;
  toldHeld = held;
  SetEvent(toldPass);
}

TEST_F(Enforce, TheThreadTellsEachPassesCounts) {
  toldPass = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(toldPass, nullptr);
  AddRule(rule, b);
  AddRule(dir + "/not running", a);
  AddRule(dir + "/no rule", 0);  // a line of mask 0, which --list does not list
  Thread1AfterPass = AfterPass;
  StartThread1(10);
  EXPECT_EQ(WaitForSingleObject(toldPass, INFINITE), WAIT_OBJECT_0);
  StopThread1(thread);
  CloseHandle(thread);
  thread = nullptr;
  Thread1AfterPass = nullptr;
  CloseHandle(toldPass);
  EXPECT_EQ(toldRules, 2);
  EXPECT_EQ(toldHeld, 3);
  EXPECT_TRUE(TargetsAre(b));
}

TEST_F(Enforce, WithoutPsapiTheThreadKeepsRunning) {
  QvSetModuleAbsent("PSAPI.DLL", true);
  AddRule(rule, a);
  StartThread1(10);
  EXPECT_EQ(WaitForSingleObject(thread, 200), WAIT_TIMEOUT);  // some twenty empty passes
  EXPECT_TRUE(TargetsAre(online));
  QvSetModuleAbsent("PSAPI.DLL", false);
  EXPECT_TRUE(qvtest::PollUntil([&] { return TargetsAre(a); })) << "the loop went on";
}

TEST_F(Enforce, StopEndsTheThreadInTheMiddleOfItsWait) {
  AddRule(rule, a);
  StartThread1(10000);
  // Pinned: the first pass is done and the thread is in its 10 s wait.
  ASSERT_TRUE(qvtest::PollUntil([&] { return TargetsAre(a); }));
  auto start = std::chrono::steady_clock::now();
  StopThread1(thread);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_LT(took, std::chrono::seconds(5)) << "the stop did not wait out the 10 s";
  // No pass after the stop.
  for (const Child& c : instances) ASSERT_TRUE(qvtest::TasksetAll(c.pid(), b));
  EXPECT_EQ(WaitForSingleObject(thread, 100), WAIT_OBJECT_0);
  EXPECT_TRUE(TargetsAre(b));
  CloseHandle(thread);
  thread = nullptr;
}

// The dialog's side of a Save, as the user-interface thread does it, racing
// with back-to-back enforcement passes: removal and addition of the rule
// under the lock, the apply walk, the file rewrite.
TEST_F(Enforce, PassesRaceWithThousandsOfRuleChangesAndSaves) {
  std::string file = dir + "/data.txt";
  AddRule(rule, a);
  StartThread1(0);
  const int kRounds = 2000;
  DWORD mask = a;
  for (int i = 0; i < kRounds; ++i) {
    mask = i % 2 ? a : b;
    ENTRY e;
    memset(&e, 0, sizeof e);
    strcpy(e.name, rule.c_str());
    e.mask = mask;
    {
      std::lock_guard<std::mutex> hold(containerLock);
      container.DeleteOldies(e);
    }
    if (i % 50 == 0) {
      strcpy(fname, rule.c_str());
      EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(mask));
    }
    {
      std::lock_guard<std::mutex> hold(containerLock);
      container.Add(&e, sizeof e);
      // Other rules come and go, so the slot block grows, shrinks and moves.
      for (int k = 0; k < i % 7; ++k) {
        ENTRY x;
        memset(&x, 0, sizeof x);
        snprintf(x.name, sizeof x.name, "/opt/other%d/bin/app", k);
        x.mask = a;
        container.Add(&x, sizeof x);
      }
      while (container.GetCount() > 1 + (i % 5)) container.Del(container.GetCount() - 1);
    }
    {
      std::lock_guard<std::mutex> hold(containerLock);
      container.Save(file.c_str());
    }
  }
  StopThread1(thread);
  CloseHandle(thread);
  thread = nullptr;
  {
    std::lock_guard<std::mutex> hold(containerLock);
    ASSERT_EQ(container.Find(rule.c_str()), mask);
  }
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  EXPECT_TRUE(TargetsAre(mask));
}

// Passes in a row: what the last pass saw of a process's threads does not
// hide what changed since.
TEST_F(Enforce, EachPassSeesTheThreadsAsTheyAreNow) {
  AddRule(rule, a);
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  ASSERT_TRUE(TargetsAre(a));
  // One thread, not the main one, given another mask from outside.
  pid_t pid = instances[0].pid();
  std::vector<pid_t> tids = qvtest::ThreadIds(pid);
  ASSERT_GE(tids.size(), 2u);
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(__builtin_ctz(b), &set);
  ASSERT_EQ(sched_setaffinity(tids.back(), sizeof set, &set), 0);
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  EXPECT_TRUE(TargetsAre(a));

  // Threads that come and go all the time: every pass leaves them all pinned.
  std::string churner = dir + "/Pinned App/QvTarget.Bin";
  Child churn(churner, {"3", "--churn"});
  ASSERT_GT(churn.pid(), 0);
  for (int round = 0; round < 30; ++round) {
    DWORD mask = round % 2 ? a : b;
    ClearRules();
    AddRule(rule, mask);
    ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
    ASSERT_TRUE(TargetsAre(mask)) << "round " << round;
    for (uint32_t m : qvtest::ThreadMasks(churn.pid())) ASSERT_EQ(m, mask) << "round " << round;
  }
}

// A thread that started since the last pass with a mask of its own, while the
// threads the pass saw kept theirs, is found by the next pass. This process is
// the target: it starts the thread when it wants to.
TEST(EnforceNewThreads, ThreadStartedSinceTheLastPassIsFound) {
  if (qvtest::OnlineCount() < 2) GTEST_SKIP() << "needs two processors";
  uint32_t online = qvtest::OnlineMask();
  uint32_t a = 1u << __builtin_ctz(online), b = 1u << __builtin_ctz(online & ~a);
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self);
  ASSERT_GT(n, 0);
  ClearRules();
  AddRule(Lower(std::string(self, static_cast<size_t>(n))), a);
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  ASSERT_TRUE(AllThreads(getpid(), a));

  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false};
  std::thread own([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(__builtin_ctz(b), &set);
    if (sched_setaffinity(0, sizeof set, &set) == 0) tid = static_cast<pid_t>(syscall(SYS_gettid));
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(qvtest::PollUntil([&] { return tid != 0; }));
  EXPECT_EQ(qvtest::ThreadMask(getpid(), tid), b);
  ASSERT_EQ(EnumProcs(MyProcessEnumerator, 0), 1);
  EXPECT_EQ(qvtest::ThreadMask(getpid(), tid), a);
  EXPECT_TRUE(AllThreads(getpid(), a));
  done = true;
  own.join();
  ClearRules();
  SetProcessAffinity(getpid(), online);
  EXPECT_TRUE(AllThreads(getpid(), online));
}

// A new instance started while the thread waits for its next pass (ten
// minutes off) is pinned, every thread, well before it: by the kernel's exec
// events where they can be had (root), else by the look once a second. The
// stream closed under the thread falls back to the look, which is told, and
// goes on.
TEST_F(Enforce, NewInstanceIsPinnedBeforeTheNextPass) {
  qvtest::AllocatorHold cursor(false);  // its oracle is the allocator's cursor
  const bool events = geteuid() == 0;
  struct Case {
    const char* what;
    bool absent;                // no events to be had, as for a user
    DWORD look;                 // ms between looks
    bool closeStream;           // the stream is closed under the thread before the start
    const char* told;           // what the thread says, or null
    const char* threads = "6";  // of the new instance: one alone is the newest id of all
  } cases[] = {
      {"by the look", true, 1000, false, "cannot be had"},
      {"by the look, a program of one thread", true, 1000, false, "cannot be had", "1"},
      {"by the events", false, 600000, false, nullptr},
      {"by the look, once the stream is lost", false, 1000, true, "was lost"},
  };
  // Filled on the enforcement thread, read on this one.
  static std::vector<std::string>* sink;
  static std::mutex sinkLock;
  std::vector<std::string> told;
  sink = &told;
  auto toldAny = [&] {
    std::lock_guard<std::mutex> hold(sinkLock);
    return !told.empty();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.absent && !events) continue;  // needs CAP_NET_ADMIN
    {
      std::lock_guard<std::mutex> hold(sinkLock);
      told.clear();
    }
    Thread1Tell = [](const std::string& text) {
      std::lock_guard<std::mutex> hold(sinkLock);
      sink->push_back(text);
    };
    QvSetProgramStartsAbsent(c.absent);
    Thread1LookInterval = c.look;
    AddRule(rule, a);
    StartThread1(600000);
    // The first pass has pinned those already running.
    ASSERT_TRUE(qvtest::PollUntil([&] { return TargetsAre(a); }, 5000));
    if (c.closeStream) {
      QvCloseProgramStarts();
      ASSERT_TRUE(qvtest::PollUntil(toldAny, 5000)) << "the loss went untold";
    }
    Child late(target, {c.threads});
    ASSERT_GT(late.pid(), 0);
    EXPECT_TRUE(qvtest::PollUntil([&] { return AllThreads(late.pid(), a); }, 5000));
    EXPECT_TRUE(AllThreads(stranger.pid(), online));
    StopThread1(thread);
    CloseHandle(thread);
    thread = nullptr;
    Thread1Tell = nullptr;
    if (c.told) {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
    } else {
      EXPECT_TRUE(told.empty()) << told[0];
    }
    ClearRules();
    for (const Child& i : instances) ASSERT_TRUE(qvtest::TasksetAll(i.pid(), online));
  }
}

// By the events, each start is pinned with no wait that no event ended: after
// a batch the thread neither sleeps to gather more starts nor wakes on a
// clock before its pass (ten minutes off). Each start follows the last one's
// pinning, so the thread has finished that batch and gone back to its wait.
TEST_F(Enforce, ByTheEventsTheThreadWaitsForNothingElse) {
  if (geteuid() != 0) GTEST_SKIP() << "the kernel's process events need CAP_NET_ADMIN";
  AddRule(rule, a);
  StartThread1(600000);
  ASSERT_TRUE(qvtest::PollUntil([&] { return TargetsAre(a); }, 5000));
  const long before = QvWaitsRunOut();
  for (int i = 0; i < 3; ++i) {
    Child late(target, {"6"});
    ASSERT_GT(late.pid(), 0);
    ASSERT_TRUE(qvtest::PollUntil([&] { return AllThreads(late.pid(), a); }, 5000)) << "start " << i;
  }
  EXPECT_EQ(QvWaitsRunOut() - before, 0) << "waits that ran out between the starts";
}

// A stream lost while a start's event waited in it: the look that follows at
// once finds the start, with no look due for ten minutes.
TEST_F(Enforce, ALostStreamIsFollowedByALookAtOnce) {
  qvtest::AllocatorHold cursor(false);  // its oracle is the allocator's cursor
  if (geteuid() != 0) GTEST_SKIP() << "the kernel's exec events need CAP_NET_ADMIN";
  static Child late;
  static std::atomic<pid_t> latePid;
  static const std::string* path;
  path = &target;
  latePid = 0;
  // On the enforcement thread after its first pass: a start whose event the
  // loss takes with it.
  Thread1AfterPass = [](int, int) {
    if (latePid) return;
    late = Child(*path, {"3"});
    QvCloseProgramStarts();
    latePid = late.pid();
  };
  Thread1LookInterval = 600000;
  AddRule(rule, a);
  StartThread1(600000);
  ASSERT_TRUE(qvtest::PollUntil([&] { return latePid != 0; }, 20000));
  ASSERT_GT(latePid, 0);
  EXPECT_TRUE(qvtest::PollUntil([&] { return AllThreads(latePid, a); }, 10000))
      << "not pinned: " << qvtest::ThreadMasks(latePid).size() << " threads, the first on "
      << qvtest::ThreadMask(latePid, latePid);
  StopThread1(thread);
  CloseHandle(thread);
  thread = nullptr;
  Thread1AfterPass = nullptr;
  late.End();
}

// While the looks find new processes they follow each other at the quick
// pace, and for three quiet looks after; the third quiet one in a row brings
// back the long pause. That is ten minutes from the first look on, so a look
// that follows it within the test came by the quick pace. Each of the first
// five looks finds an instance started just before it.
TEST_F(Enforce, TheLookIsQuickOnlyWhileStartsAreSeen) {
  qvtest::AllocatorHold cursor(false);  // its oracle is the allocator's cursor
  struct Seen {
    int found;
    DWORD next;
  };
  static std::mutex lock;
  static std::vector<Seen>* seen;
  static std::vector<Child>* started;
  static const std::string* path;
  std::vector<Seen> looks;
  std::vector<Child> late;
  seen = &looks;
  started = &late;
  path = &target;
  QvSetProgramStartsAbsent(true);
  Thread1LookInterval = 50;
  Thread1QuickLookInterval = 1;
  Thread1QuickLooks = 3;
  // The first instance before the first look, each of the others before the next.
  Thread1AfterPass = [](int, int) {
    std::lock_guard<std::mutex> hold(lock);
    if (started->empty()) started->emplace_back(*path, std::vector<std::string>{"4"});
  };
  Thread1AfterLook = [](int found, DWORD next) {
    std::lock_guard<std::mutex> hold(lock);
    Thread1LookInterval = 600000;  // read by this thread only, before its next wait
    seen->push_back({found, next});
    if (started->size() < 5) started->emplace_back(*path, std::vector<std::string>{"4"});
  };
  // Quiet looks in a row up to each look.
  auto quietRuns = [](const std::vector<Seen>& all) {
    std::vector<int> runs;
    int quiet = 0;
    for (const Seen& l : all) runs.push_back(quiet = l.found ? 0 : quiet + 1);
    return runs;
  };
  auto quietSeen = [&] {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<int> runs = quietRuns(looks);
    return runs.size() > 5 && std::find(runs.begin() + 5, runs.end(), 3) != runs.end();
  };
  AddRule(rule, a);
  StartThread1(600000);
  // The machine's own starts may keep it quick a while; a quiet look comes in the end.
  const bool quiet = qvtest::PollUntil(quietSeen, 60000);
  // A start after the quiet look: a quick look would find it at once.
  Child after(target, {"4"});
  ASSERT_GT(after.pid(), 0);
  StopThread1(thread);
  CloseHandle(thread);
  thread = nullptr;
  Thread1AfterPass = nullptr;
  ASSERT_TRUE(quiet) << looks.size() << " looks, never three quiet in a row after the fifth";
  const std::vector<int> runs = quietRuns(looks);
  for (size_t i = 0; i < looks.size(); ++i) {
    SCOPED_TRACE("look " + std::to_string(i) + ", quiet in a row " + std::to_string(runs[i]));
    if (i < 5) {
      EXPECT_GT(looks[i].found, 0) << "an instance started before it went unseen";
    }
    if (runs[i] >= 3) {
      EXPECT_EQ(i, looks.size() - 1) << "a look after the third quiet one";
    }
    EXPECT_EQ(looks[i].next, runs[i] < 3 ? 1u : 600000u);
  }
  for (const Child& c : late) EXPECT_TRUE(AllThreads(c.pid(), a));
}

// The newest id of all is among those started since: a process of one
// thread started last is no one's thread id after it. Only a trial in which
// the kernel handed out no id after the child's can tell; a busy machine may
// give few.
TEST(EnforceNewIds, TheNewestIdIsAmongThoseStartedSince) {
  qvtest::AllocatorHold cursor(false);  // its oracle is the allocator's cursor
  std::vector<DWORD> ids(4096);
  ULONGLONG mark = 0;
  DWORD count = 0;
  int telling = 0;
  for (int trial = 0; trial < 300 && telling < 20; trial++) {
    ProcessesStartedSince(&mark, ids.data(), static_cast<DWORD>(ids.size()), &count);
    pid_t child = fork();
    if (child == 0)
      for (;;) pause();
    ASSERT_GT(child, 0);
    BOOL told = ProcessesStartedSince(&mark, ids.data(), static_cast<DWORD>(ids.size()), &count);
    std::ifstream last("/proc/sys/kernel/ns_last_pid");
    pid_t newest = 0;
    last >> newest;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (!told || newest != child) continue;
    telling++;
    EXPECT_NE(std::find(ids.begin(), ids.begin() + count, static_cast<DWORD>(child)), ids.begin() + count)
        << "the newest id, " << child << ", was left out of " << count;
  }
  std::printf("%d trials with the child's id the newest\n", telling);
  if (!telling) GTEST_SKIP() << "in every trial another process started after the child";
}

// CAP_SYS_NICE in this thread's effective set, on or off; false when the
// system would not.
bool EffectiveSysNice(bool on) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned bit = 1u << (CAP_SYS_NICE % 32);
  if (on) data[CAP_SYS_NICE / 32].effective |= bit;
  else data[CAP_SYS_NICE / 32].effective &= ~bit;
  return syscall(SYS_capset, &header, data) == 0;
}

// This test program run again for one test, as the first process of a pid
// namespace of its own with its own /proc: an id handed out on purpose there
// moves no allocator that other tests, or another run beside this one, rely
// on. Its status: 0 passed, 77 no such namespace to be had.
const char kOwnPidNamespace[] = "QV_TEST_OWN_PID_NAMESPACE";
int RunInOwnPidNamespace(const char* test) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 77;
  self[n] = 0;
  const std::string filter = std::string("--gtest_filter=") + test;
  pid_t outer = fork();
  if (outer == 0) {
    if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(77);
    pid_t inner = fork();
    if (inner == 0) {
      if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) _exit(77);
      setenv(kOwnPidNamespace, "1", 1);
      execl(self, self, filter.c_str(), static_cast<char*>(nullptr));
      _exit(77);
    }
    int status = 0;
    if (inner < 0 || waitpid(inner, &status, 0) != inner) _exit(2);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
  }
  int status = 0;
  if (outer < 0 || waitpid(outer, &status, 0) != outer) return 2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

// The task folder that a status read held for a ruled process of ours
// answers nothing once the process has ended: another user's program that
// takes its id is told as another user's. This thread without CAP_SYS_NICE
// changes only its own user's processes.
TEST(EnforceHeldFolders, AnotherUsersProcessOnTheIdOfAnEndedOneIsAnotherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start another user's process on a chosen id";
  if (!getenv(kOwnPidNamespace)) {
    int rc = RunInOwnPidNamespace("EnforceHeldFolders.AnotherUsersProcessOnTheIdOfAnEndedOneIsAnotherUsers");
    if (rc == 77) GTEST_SKIP() << "no pid namespace of its own to hand out ids in";
    EXPECT_EQ(rc, 0) << "the case failed in its own pid namespace (its output is above)";
    return;
  }
  qv::StartKernelSide();  // as the program does: the task folders are held
  const std::string dir = qvtest::MakeTempDir("qvHeldFolder");
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  const std::string target = dir + "/QvTarget.Bin";
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), target));
  ASSERT_EQ(chmod(target.c_str(), 0755), 0);
  ClearRules();
  AddRule(Lower(target), 1);
  ASSERT_TRUE(EffectiveSysNice(false));
  struct Restore {
    ~Restore() { EffectiveSysNice(true); }
  } restore;
  auto stateOf = [](pid_t pid, InstanceState* state) {
    std::vector<RuleStatus> status;
    if (!ReadStatus(&status) || status.size() != 1) return false;
    for (const InstanceStatus& i : status[0].instances)
      if (static_cast<pid_t>(i.pid) == pid) return *state = i.state, true;
    return false;
  };
  // Ours, read twice so that its folder is held; then ended, and its id
  // given to another user's instance of the same program.
  Child ours(target, {"3"});
  ASSERT_GT(ours.pid(), 0);
  const pid_t id = ours.pid();
  InstanceState state;
  for (int read = 0; read < 2; read++) {
    ASSERT_TRUE(stateOf(id, &state));
    EXPECT_EQ(state, InstanceState::kNotPinned);
  }
  ours.End();
  pid_t theirs = -1;
  for (int trial = 0; trial < 200 && theirs != id; trial++) {
    if (theirs > 0) kill(theirs, SIGKILL), waitpid(theirs, nullptr, 0);
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    last << id - 1 << std::flush;
    if (!last) break;
    theirs = fork();
    if (theirs == 0) {
      if (setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0)
        execl(target.c_str(), target.c_str(), "3", "--max-seconds", "120", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  if (theirs != id) {
    if (theirs > 0) kill(theirs, SIGKILL), waitpid(theirs, nullptr, 0);
    qvtest::RemoveTree(dir);
    GTEST_SKIP() << "id " << id << " went to another process first";
  }
  // Once it runs the program as its user: while its exec is under way the
  // kernel shows its /proc folder as root's for a moment. Then read once.
  const std::string folder = "/proc/" + std::to_string(id);
  EXPECT_TRUE(qvtest::PollUntil([&] {
    struct stat st;
    char exe[PATH_MAX];
    ssize_t n = readlink((folder + "/exe").c_str(), exe, sizeof exe - 1);
    return n > 0 && std::string(exe, n) == target && stat(folder.c_str(), &st) == 0 && st.st_uid == 65534;
  }));
  EXPECT_TRUE(stateOf(id, &state));
  EXPECT_EQ(state, InstanceState::kOtherUser) << StateText(state);
  kill(theirs, SIGKILL);
  waitpid(theirs, nullptr, 0);
  ClearRules();
  qvtest::RemoveTree(dir);
}

// The system's own setter, counted: a set that the pass asks for.
BOOL(WINAPI* systemSet)(HANDLE, DWORD_PTR);
int setsMade = 0;
BOOL WINAPI CountAndSet(HANDLE process, DWORD_PTR mask) {
  ++setsMade;
  return systemSet(process, mask);
}

// A process whose control group allows part of its rule gets that part and
// no set more while nothing changes; one allowed none of it is refused by the
// kernel and not asked again. Each is told once, and --status names the
// state. A change of the group's processors is a change: the next pass sets.
TEST(EnforceConfined, ARuleCutByTheControlGroupIsToldOnceAndNotSetAgain) {
  const uint32_t online = qvtest::OnlineMask();
  if ((online & 0xFF) != 0xFF) GTEST_SKIP() << "needs processors 0 to 7";
  qvtest::CpusetGroup group("0-3");
  if (group.name.empty()) GTEST_SKIP() << "needs root and a cpuset control group (version 1 or 2)";
  std::printf("cpuset group of version %d: %s\n", group.version, group.name.c_str());
  const std::string dir = qvtest::MakeTempDir("qvConfined");
  ASSERT_FALSE(dir.empty());
  const std::string target = dir + "/Confined/QvTarget.Bin";
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), target));
  HMODULE kernel = LoadLibraryA("Kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  systemSet = reinterpret_cast<BOOL(WINAPI*)(HANDLE, DWORD_PTR)>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(kernel, "SetProcessAffinityMask")));
  FreeLibrary(kernel);
  ASSERT_NE(systemSet, nullptr);
  std::vector<std::string> told;
  static std::vector<std::string>* sink;
  sink = &told;
  Thread1Report = [](const std::string& text) { sink->push_back(text); };

  struct Case {
    const char* what;
    DWORD rule;
    DWORD got;  // every thread's mask after the passes
    InstanceState state;
    const char* line;  // told once
    const char* text;  // --status's words for it
  } cases[] = {
      {"partly outside", 0x3C, 0x0C, InstanceState::kConfined,
       "to CPU 2-3 of its rule's 2-5: its control group confines it to CPU 0-3",
       "confined to CPU 2-3 by its control group"},
      {"wholly outside", 0x30, 0x0F, InstanceState::kDisjoint, "to CPU 4-5: its control group confines it to CPU 0-3",
       "its control group allows none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(group.SetCpus("0-3"));
    Child child(target, {"3"});
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(group.Add(child.pid()));
    ASSERT_TRUE(qvtest::PollUntil([&] { return AllThreads(child.pid(), 0x0F); }));
    ClearRules();
    AddRule(Lower(target), c.rule);
    told.clear();
    QvExport set[] = {{"SetProcessAffinityMask", Export(CountAndSet)}};
    QvStandInModule("Kernel32.dll", set, 1);
    setsMade = 0;
    for (int pass = 0; pass < 4; pass++) ASSERT_EQ(EnforcementPass(), 1);
    EXPECT_EQ(setsMade, 1) << "the pass fights the kernel";
    EXPECT_TRUE(AllThreads(child.pid(), c.got));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("pid " + std::to_string(child.pid()) + " (" + target + ") " + c.line), std::string::npos)
        << told[0];
    std::vector<RuleStatus> status;
    ASSERT_TRUE(ReadStatus(&status));
    ASSERT_EQ(status.size(), 1u);
    ASSERT_EQ(status[0].instances.size(), 1u);
    EXPECT_EQ(status[0].instances[0].state, c.state);
    EXPECT_EQ(status[0].instances[0].mask, c.got);
    EXPECT_NE(InstanceText(status[0].instances[0]).find(c.text), std::string::npos)
        << InstanceText(status[0].instances[0]);

    // Its mask changed from outside: asked again, not told again.
    ASSERT_TRUE(qvtest::TasksetAll(child.pid(), 0x01));
    ASSERT_EQ(EnforcementPass(), 1);
    ASSERT_EQ(EnforcementPass(), 1);
    EXPECT_EQ(setsMade, 2);
    EXPECT_TRUE(AllThreads(child.pid(), c.rule & 0x0F ? c.got : 0x01));
    EXPECT_EQ(told.size(), 1u);
    // The group now allows the whole rule: the kernel gives what was asked
    // of it, or a pass within a minute's passes does.
    ASSERT_TRUE(group.SetCpus("0-7"));
    for (int pass = 0; pass < 7 && !AllThreads(child.pid(), c.rule); pass++) ASSERT_EQ(EnforcementPass(), 1);
    ASSERT_EQ(EnforcementPass(), 1);
    QvClearStandIn("Kernel32.dll");
    EXPECT_TRUE(AllThreads(child.pid(), c.rule));
    EXPECT_EQ(PassHeld(), 1);
  }
  Thread1Report = nullptr;
  ClearRules();
  qvtest::RemoveTree(dir);
}

}  // namespace
