// The pass and the status over rules of an "@" text against real processes:
// wide lists whose processors above 63 this machine lacks, and set words
// resolved on a map stood in for this machine's own processors, with a
// shape of the test's choosing (so that what each word names is known).
#include <gtest/gtest.h>
#include <sched.h>
#include <string.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/status.h"
#include "rules/at_rule.h"
#include "rules/container.h"
#include "tests/process/cpuset_group.h"
#include "tests/support/process.h"
#include "util/cpuset.h"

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

void AddAt(const std::string& path, const std::string& text) {
  std::lock_guard<std::mutex> hold(containerLock);
  ASSERT_GE(AddAtRule(container, path.c_str(), text), 0) << text;
}

void AddMask(const std::string& path, DWORD mask) {
  ENTRY e;
  memset(&e, 0, sizeof e);
  strncpy(e.name, path.c_str(), sizeof e.name - 1);
  e.mask = mask;
  std::lock_guard<std::mutex> hold(containerLock);
  container.Add(&e, sizeof e);
}

// Each thread's processors as the kernel lists them.
std::vector<CpuSet> ThreadSets(pid_t pid) {
  std::vector<CpuSet> out;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      const std::string key = "Cpus_allowed_list:";
      if (line.compare(0, key.size(), key) != 0) continue;
      CpuSet set;
      if (ParseCpuSet(line.c_str() + key.size(), &set)) out.push_back(set);
    }
  }
  return out;
}

bool AllThreadsOn(pid_t pid, const CpuSet& want) {
  std::vector<CpuSet> sets = ThreadSets(pid);
  if (sets.empty()) return false;
  for (const CpuSet& s : sets)
    if (s != want) return false;
  return true;
}

std::string ThreadsText(pid_t pid) {
  std::string out;
  for (const CpuSet& s : ThreadSets(pid)) out += "[" + FormatCpuSet(s) + "]";
  return out;
}

// Every thread of pid on the processors, as another program would.
bool MoveTo(pid_t pid, const CpuSet& to) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : to.List()) CPU_SET(cpu, &set);
  std::error_code ec;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    if (sched_setaffinity(std::stoi(task.path().filename().string()), sizeof set, &set) != 0) return false;
    any = true;
  }
  return any;
}

// A tree of /sys holding this machine's processors P (ascending) in a shape
// of the test's: cores of two threads (P0 P1, P2 P3, ...), the first
// `fast` processors performance ones, the first four under a 32 MB level-3
// cache (cache:0) and the rest under one of 16 MB (cache:1), one node.
void WriteMachine(const std::string& root, const std::vector<int>& p, size_t fast) {
  std::filesystem::remove_all(root);
  auto put = [&](const std::string& rel, const std::string& text) {
    std::filesystem::path path = std::filesystem::path(root) / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text << "\n";
  };
  CpuSet all, perf, first4;
  for (size_t i = 0; i < p.size(); ++i) {
    all.Add(p[i]);
    if (i < fast) perf.Add(p[i]);
    if (i < 4) first4.Add(p[i]);
  }
  put("sys/devices/system/cpu/online", FormatCpuSet(all));
  put("sys/devices/system/cpu/present", FormatCpuSet(all));
  put("sys/devices/cpu_core/cpus", FormatCpuSet(perf));
  put("sys/devices/cpu_atom/cpus", FormatCpuSet(CpuSet(all).Without(perf)));
  const CpuSet rest = CpuSet(all).Without(first4);
  for (size_t i = 0; i < p.size(); ++i) {
    const std::string cpu = "sys/devices/system/cpu/cpu" + std::to_string(p[i]) + "/";
    CpuSet core;
    core.Add(p[i & ~size_t{1}]);
    if ((i | 1) < p.size()) core.Add(p[i | 1]);
    put(cpu + "topology/physical_package_id", "0");
    put(cpu + "topology/core_id", std::to_string(i / 2));
    put(cpu + "topology/core_cpus_list", FormatCpuSet(core));
    put(cpu + "topology/thread_siblings_list", FormatCpuSet(core));
    put(cpu + "cache/index3/level", "3");
    put(cpu + "cache/index3/type", "Unified");
    put(cpu + "cache/index3/size", i < 4 ? "32768K" : "16384K");
    put(cpu + "cache/index3/shared_cpu_list", FormatCpuSet(i < 4 ? first4 : rest));
  }
  put("sys/devices/system/node/node0/cpulist", FormatCpuSet(all));
}

std::string machineRoot;

BOOL MapOfTree(LOGICAL_PROCESSOR_RELATIONSHIP relation, PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length) {
  return QvLogicalProcessorInformationAt(machineRoot.c_str(), relation, buf, length);
}

// The system's CPU sets with one processor taken from this copy (as a
// confinement that narrows would), while hidden is not -1.
typedef BOOL(WINAPI* CpuSetsFn)(PSYSTEM_CPU_SET_INFORMATION, ULONG, PULONG, HANDLE, ULONG);
CpuSetsFn realCpuSets;
std::atomic<int> hidden{-1};

BOOL CpuSetsHiding(PSYSTEM_CPU_SET_INFORMATION buf, ULONG length, PULONG returned, HANDLE process, ULONG flags) {
  if (!realCpuSets(buf, length, returned, process, flags)) return FALSE;
  BYTE* bytes = reinterpret_cast<BYTE*>(buf);
  for (ULONG at = 0; at + sizeof(SYSTEM_CPU_SET_INFORMATION) <= *returned;) {
    auto* s = reinterpret_cast<SYSTEM_CPU_SET_INFORMATION*>(bytes + at);
    if (!s->Size) break;
    if (s->Type == CpuSetInformation && s->CpuSet.Group * 64 + s->CpuSet.LogicalProcessorIndex == hidden)
      s->CpuSet.AllFlags |= SYSTEM_CPU_SET_INFORMATION_ALLOCATED;
    at += s->Size;
  }
  return TRUE;
}

// Kernel32 with the map of the tree, every other call of it the layer's own.
void StandInMap() {
  static const char* const kForwarded[] = {
      "SetProcessAffinityMask",       "GetProcessAffinityMask",       "SetThreadAffinityMask",
      "GetProcessGroupAffinity",      "GetThreadGroupAffinity",       "SetThreadGroupAffinity",
      "GetSystemCpuSetInformation",   "GetProcessDefaultCpuSets",     "SetProcessDefaultCpuSets",
      "GetActiveProcessorCount",      "GetActiveProcessorGroupCount", "GetMaximumProcessorCount",
      "GetMaximumProcessorGroupCount"};
  static std::vector<QvExport> exports;
  exports.clear();
  HMODULE real = LoadLibraryA("Kernel32.dll");
  for (const char* name : kForwarded) {
    FARPROC proc = real ? GetProcAddress(real, name) : nullptr;
    if (proc) exports.push_back({name, proc});
  }
  if (real) FreeLibrary(real);
  exports.push_back({"GetLogicalProcessorInformationEx", Export(MapOfTree)});
  for (QvExport& e : exports)
    if (!strcmp(e.name, "GetSystemCpuSetInformation")) {
      realCpuSets = reinterpret_cast<CpuSetsFn>(reinterpret_cast<void (*)(void)>(e.proc));
      e.proc = Export(CpuSetsHiding);
    }
  QvStandInModule("Kernel32.dll", exports.data(), exports.size());
}

std::vector<std::string>* toldSink;

class EnforceWide : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = GetSystemProcessors();
    p_ = system_.List();
    if (p_.size() < 2) GTEST_SKIP() << "needs two processors";
    dir_ = qvtest::MakeTempDir("qvEnforceWide");
    ASSERT_FALSE(dir_.empty());
    target_ = dir_ + "/Wide App/QvTarget.Bin";
    other_ = dir_ + "/Elsewhere/QvTarget.Bin";
    ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), target_));
    ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), other_));
    for (int i = 0; i < 2; ++i) {
      instances_.emplace_back(target_, std::vector<std::string>{"4"});
      ASSERT_GT(instances_.back().pid(), 0);
    }
    stranger_ = Child(other_, {"4"});
    ASSERT_GT(stranger_.pid(), 0);
    rule_ = Lower(target_);
    machineRoot = dir_ + "/machine";
    ClearRules();
    toldSink = &told_;
    Thread1Tell = [](const std::string& text) { toldSink->push_back(text); };
  }
  void TearDown() override {
    Thread1Tell = nullptr;
    hidden = -1;
    QvClearStandIn("Kernel32.dll");
    ClearRules();
    instances_.clear();
    stranger_.End();
    if (!dir_.empty()) qvtest::RemoveTree(dir_);
  }
  CpuSet Of(std::initializer_list<size_t> at) const {
    CpuSet s;
    for (size_t i : at)
      if (i < p_.size()) s.Add(p_[i]);
    return s;
  }
  bool TargetsOn(const CpuSet& want) const {
    for (const Child& c : instances_)
      if (!AllThreadsOn(c.pid(), want)) return false;
    return true;
  }
  std::string Targets() const {
    std::string out;
    for (const Child& c : instances_) out += ThreadsText(c.pid()) + " ";
    return out;
  }
  void MoveTargets(const CpuSet& to) {
    for (const Child& c : instances_) ASSERT_TRUE(MoveTo(c.pid(), to));
  }

  CpuSet system_;
  std::vector<int> p_;
  std::string dir_, target_, other_, rule_;
  std::vector<Child> instances_;
  Child stranger_;
  std::vector<std::string> told_;
};

// A rule written on a machine of more than 64 processors: this machine's
// share of it on every thread, the rest told once, not at every pass.
TEST_F(EnforceWide, WideRuleGivesThePresentProcessorsAndTellsTheRestOnce) {
  const CpuSet here = Of({0, 1});
  const std::string text = FormatCpuSet(here) + ",64-71";
  AddAt(rule_, text);
  ASSERT_EQ(EnforcementPass(), 1);
  EXPECT_TRUE(TargetsOn(here)) << Targets();
  EXPECT_TRUE(AllThreadsOn(stranger_.pid(), system_)) << ThreadsText(stranger_.pid());
  EXPECT_EQ(2, PassHeld());
  ASSERT_EQ(1u, told_.size());
  EXPECT_NE(std::string::npos, told_[0].find(rule_ + " (@" + text + ")")) << told_[0];
  EXPECT_NE(std::string::npos, told_[0].find("CPU 64-71 not here")) << told_[0];
  EXPECT_NE(std::string::npos, told_[0].find("get CPU " + FormatCpuSet(here))) << told_[0];

  // Moved away by someone else: set back, and nothing told again.
  MoveTargets(Of({1}));
  ASSERT_EQ(EnforcementPass(), 1);
  EXPECT_TRUE(TargetsOn(here)) << Targets();
  EXPECT_EQ(1u, told_.size());
  ASSERT_EQ(EnforcementPass(), 1);
  EXPECT_EQ(2, PassHeld());
  EXPECT_EQ(1u, told_.size());
}

// Rules of which nothing is here leave the processes as they are, each told
// once; a rule that comes out whole is told nothing.
TEST_F(EnforceWide, RuleNamingNothingHereLeavesProcessesAloneAndIsToldOnce) {
  WriteMachine(machineRoot, p_, 2);
  StandInMap();
  struct {
    const char* text;
    const char* said;  // in its one line
  } cases[] = {
      {"4000-4010", "names none of this machine's processors"},
      {"cache:7", "cache groups 0 to"},
      {"node:3", "no 'node:3'"},
      {"fast", "'fast' is no processor set"},
      {"0-3,fast", "cannot be read"},
      {"0-", "is no list of processors or sets"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ClearRules();
    AddAt(rule_, c.text);
    MoveTargets(Of({1}));
    told_.clear();
    for (int pass = 0; pass < 2; ++pass) ASSERT_EQ(EnforcementPass(), 1);
    EXPECT_TRUE(TargetsOn(Of({1}))) << Targets();
    EXPECT_EQ(0, PassHeld());
    ASSERT_EQ(1u, told_.size());
    EXPECT_NE(std::string::npos, told_[0].find(c.said)) << told_[0];
    EXPECT_NE(std::string::npos, told_[0].find("keep the processors they have")) << told_[0];
  }
  ClearRules();
  AddAt(rule_, FormatCpuSet(Of({0})));
  told_.clear();
  ASSERT_EQ(EnforcementPass(), 1);
  EXPECT_TRUE(TargetsOn(Of({0}))) << Targets();
  EXPECT_TRUE(told_.empty()) << told_[0];
}

// Set words name the map's processors: each rule, alone, on every thread.
TEST_F(EnforceWide, NamedRuleGivesItsSetOnThisMachine) {
  if (p_.size() < 6) GTEST_SKIP() << "needs six processors";
  WriteMachine(machineRoot, p_, 4);
  StandInMap();
  CpuSet evens, fromFour;
  for (size_t i = 0; i < p_.size(); ++i) {
    if (i % 2 == 0) evens.Add(p_[i]);
    if (i >= 4) fromFour.Add(p_[i]);
  }
  const std::string last = std::to_string(p_.back());
  struct {
    std::string text;
    CpuSet want;
  } cases[] = {
      {"performance", Of({0, 1, 2, 3})},
      {"efficiency", fromFour},
      {"one-per-core", evens},
      {"cache:0", Of({0, 1, 2, 3})},
      {"Cache:1", fromFour},
      {"cache:0," + last, Of({0, 1, 2, 3, p_.size() - 1})},
      {"cache:0,cache:7", Of({0, 1, 2, 3})},
      {"performance,64-71", Of({0, 1, 2, 3})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ClearRules();
    AddAt(rule_, c.text);
    MoveTargets(system_);
    ASSERT_EQ(EnforcementPass(), 1);
    EXPECT_TRUE(TargetsOn(c.want)) << FormatCpuSet(c.want) << " wanted, " << Targets();
    EXPECT_TRUE(AllThreadsOn(stranger_.pid(), system_));
  }
}

// The map is read when the rules load and when the processors change, never
// at a pass: a map that changes under unchanged processors and rules is
// seen at the next load.
TEST_F(EnforceWide, NamedRuleIsResolvedAtLoadsNotAtEachPass) {
  if (p_.size() < 8) GTEST_SKIP() << "needs eight processors";
  WriteMachine(machineRoot, p_, 4);
  StandInMap();
  AddAt(rule_, "performance");
  ASSERT_EQ(EnforcementPass(), 1);
  ASSERT_TRUE(TargetsOn(Of({0, 1, 2, 3}))) << Targets();
  // Performance cores now the first six, the processors the same.
  WriteMachine(machineRoot, p_, 6);
  MoveTargets(Of({7}));
  ASSERT_EQ(EnforcementPass(), 1);
  EXPECT_TRUE(TargetsOn(Of({0, 1, 2, 3}))) << "resolved again at a pass: " << Targets();
  // A load of the rules.
  ClearRules();
  AddAt(rule_, "performance");
  ASSERT_EQ(EnforcementPass(), 1);
  EXPECT_TRUE(TargetsOn(Of({0, 1, 2, 3, 4, 5}))) << "not resolved again at the load: " << Targets();
}

// When the processors this copy may give change, the rule is resolved again
// on the map as it is then, with no load of the rules.
TEST_F(EnforceWide, NamedRuleIsResolvedAgainWhenTheProcessorsChange) {
  if (p_.size() < 8) GTEST_SKIP() << "needs eight processors";
  WriteMachine(machineRoot, p_, 4);
  StandInMap();
  if (!realCpuSets) GTEST_SKIP() << "the layer gives no CPU sets to narrow";
  AddAt(rule_, "performance");
  ASSERT_EQ(EnforcementPass(), 1);
  ASSERT_TRUE(TargetsOn(Of({0, 1, 2, 3}))) << Targets();
  WriteMachine(machineRoot, p_, 6);
  hidden = p_.back();
  // The layer reads the system's sets again within a tenth of a second.
  const bool moved = qvtest::PollUntil(
      [&] {
        EnforcementPass();
        return TargetsOn(Of({0, 1, 2, 3, 4, 5}));
      },
      10000);
  EXPECT_TRUE(moved) << "not resolved again: " << Targets();
  EXPECT_FALSE(GetSystemProcessors().Has(p_.back()));
}

// After each pass the thread tells its counts: "@" rules among the rules.
std::atomic<int> toldRules{-1}, toldHeld{-1};
HANDLE toldPass;
void AfterPass(int rules, int held) {
  toldRules = rules;
  toldHeld = held;
  SetEvent(toldPass);
}

TEST_F(EnforceWide, TheThreadCountsTheAtRules) {
  toldPass = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(toldPass, nullptr);
  AddAt(rule_, FormatCpuSet(Of({0})) + ",64-71");
  AddAt(dir_ + "/not running", "performance");
  AddMask(dir_ + "/mask", 1);
  AddMask(dir_ + "/no rule", 0);
  const DWORD interval = Thread1Interval;
  Thread1Interval = 60000;
  Thread1AfterPass = AfterPass;
  DWORD id;
  HANDLE thread = CreateThread(nullptr, 0, Thread1, nullptr, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(toldPass, INFINITE), WAIT_OBJECT_0);
  StopThread1(thread);
  CloseHandle(thread);
  Thread1AfterPass = nullptr;
  Thread1Interval = interval;
  CloseHandle(toldPass);
  EXPECT_EQ(toldRules, 3);
  EXPECT_EQ(toldHeld, 2);
  EXPECT_TRUE(TargetsOn(Of({0}))) << Targets();
}

// --status's view: each rule's state, what it gives here, each instance's
// processors, for "@" rules beside a mask rule.
TEST_F(EnforceWide, StatusTellsEachRulesStateAndProcessors) {
  const CpuSet here = Of({0, 1});
  const std::string wide = FormatCpuSet(here) + ",64-71";
  AddAt(rule_, wide);
  ASSERT_EQ(EnforcementPass(), 1);
  std::vector<RuleStatus> rules;
  ASSERT_TRUE(ReadStatus(&rules));
  ASSERT_EQ(1u, rules.size());
  EXPECT_EQ(wide, rules[0].at);
  EXPECT_EQ(SetState::kPart, rules[0].set.state);
  EXPECT_EQ(here, rules[0].set.here);
  EXPECT_EQ(wide, FormatCpuSet(rules[0].set.named));
  EXPECT_EQ(2, rules[0].held);
  ASSERT_EQ(2u, rules[0].instances.size());
  for (const InstanceStatus& i : rules[0].instances) {
    EXPECT_EQ(InstanceState::kHeld, i.state);
    EXPECT_EQ(here, i.processors);
  }
  EXPECT_TRUE(AllHeld(rules));

  // Moved off by someone else, seen as not held; a rule of nothing here.
  MoveTargets(Of({1}));
  ClearRules();
  AddAt(rule_, wide);
  AddAt(Lower(other_), "4000");
  ASSERT_TRUE(ReadStatus(&rules));
  ASSERT_EQ(2u, rules.size());
  EXPECT_EQ(0, rules[0].held);
  for (const InstanceStatus& i : rules[0].instances) {
    EXPECT_EQ(InstanceState::kNotPinned, i.state);
    EXPECT_EQ(Of({1}), i.processors);
  }
  EXPECT_EQ(SetState::kNoneHere, rules[1].set.state);
  ASSERT_EQ(1u, rules[1].instances.size());
  EXPECT_EQ(InstanceState::kAbsent, rules[1].instances[0].state);
  EXPECT_FALSE(AllHeld(rules));

  // A mask rule reads as before, its state among the others.
  ClearRules();
  AddMask(rule_, here.Low32());
  ASSERT_TRUE(ReadStatus(&rules));
  ASSERT_EQ(1u, rules.size());
  EXPECT_TRUE(rules[0].at.empty());
  EXPECT_EQ(SetState::kHere, rules[0].set.state);
  EXPECT_EQ(here, rules[0].set.here);
}

// The system's own setter, counted: a set that the pass asks for.
BOOL(WINAPI* systemSet)(HANDLE, DWORD_PTR);
int setsMade = 0;
BOOL WINAPI CountAndSet(HANDLE process, DWORD_PTR mask) {
  ++setsMade;
  return systemSet(process, mask);
}

// A wide rule cut by the process's control group, or of which it allows
// nothing: as for a mask rule, the part allowed or nothing, told once, no
// set more while nothing changes, and --status's state for it.
TEST(EnforceWideConfined, AWideRuleCutByTheControlGroupIsToldOnceAndNotSetAgain) {
  const CpuSet system = GetSystemProcessors();
  CpuSet first8;
  first8.AddRange(0, 7);
  if (!system.Contains(first8)) GTEST_SKIP() << "needs processors 0 to 7";
  qvtest::CpusetGroup group("0-3");
  if (group.name.empty()) GTEST_SKIP() << "needs root and a cpuset control group (version 1 or 2)";
  const std::string dir = qvtest::MakeTempDir("qvWideConfined");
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
  auto set = [](const char* text) {
    CpuSet s;
    EXPECT_TRUE(ParseCpuSet(text, &s)) << text;
    return s;
  };
  struct Case {
    const char* rule;
    const char* got;  // every thread's processors after the passes
    InstanceState state;
    const char* line;  // told once
  } cases[] = {
      {"2-5,64-71", "2-3", InstanceState::kConfined,
       "to CPU 2-3 of its rule's 2-5: its control group confines it to CPU 0-3"},
      {"4-5,4000", "0-3", InstanceState::kDisjoint, "to CPU 4-5: its control group confines it to CPU 0-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    ASSERT_TRUE(group.SetCpus("0-3"));
    Child child(target, {"3"});
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(group.Add(child.pid()));
    ASSERT_TRUE(qvtest::PollUntil([&] { return AllThreadsOn(child.pid(), set("0-3")); }));
    ClearRules();
    AddAt(Lower(target), c.rule);
    told.clear();
    QvExport exports[] = {{"SetProcessAffinityMask", Export(CountAndSet)}};
    QvStandInModule("Kernel32.dll", exports, 1);
    setsMade = 0;
    for (int pass = 0; pass < 4; pass++) ASSERT_EQ(EnforcementPass(), 1);
    EXPECT_EQ(setsMade, 1) << "the pass fights the kernel";
    EXPECT_TRUE(AllThreadsOn(child.pid(), set(c.got))) << ThreadsText(child.pid());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("pid " + std::to_string(child.pid()) + " (" + target + ") " + c.line), std::string::npos)
        << told[0];
    std::vector<RuleStatus> status;
    ASSERT_TRUE(ReadStatus(&status));
    ASSERT_EQ(status.size(), 1u);
    ASSERT_EQ(status[0].instances.size(), 1u);
    EXPECT_EQ(status[0].instances[0].state, c.state) << StateText(status[0].instances[0].state);
    EXPECT_EQ(FormatCpuSet(status[0].instances[0].processors), c.got);
    // The group now allows the whole rule's processors here.
    ASSERT_TRUE(group.SetCpus("0-7"));
    const CpuSet want = set(c.rule) & system;
    for (int pass = 0; pass < 7 && !AllThreadsOn(child.pid(), want); pass++) ASSERT_EQ(EnforcementPass(), 1);
    ASSERT_EQ(EnforcementPass(), 1);
    QvClearStandIn("Kernel32.dll");
    EXPECT_TRUE(AllThreadsOn(child.pid(), want)) << ThreadsText(child.pid());
    EXPECT_EQ(PassHeld(), 1);
  }
  Thread1Report = nullptr;
  ClearRules();
  qvtest::RemoveTree(dir);
}

}  // namespace
