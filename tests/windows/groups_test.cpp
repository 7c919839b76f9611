// Processors across processor groups through the real Windows calls' shape,
// on a stand-in system of two to four groups (Wine has one), against real
// child processes and their real threads: a rule that spans groups, one
// within a later group, threads in different groups read back as their
// union, the 32-bit build's reach, and the fallback where the system has no
// CPU sets. And Wine's own one group, through the same code.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win.h"
#include "platform/windows/group_standin.h"
#include "process/affinity.h"
#include "process/affinity_groups.h"
#include "process/topology.h"
#include "tests/support/process.h"

namespace {

const bool k32Bit = sizeof(KAFFINITY) == 4;

CpuSet List(const char* text) {
  CpuSet set;
  EXPECT_TRUE(ParseCpuSet(text, &set)) << text;
  return set;
}

std::vector<DWORD> Threads(DWORD pid) {
  std::vector<DWORD> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 e;
  e.dwSize = sizeof e;
  for (BOOL more = Thread32First(snap, &e); more; more = Thread32Next(snap, &e))
    if (e.th32OwnerProcessID == pid) out.push_back(e.th32ThreadID);
  CloseHandle(snap);
  return out;
}

// What the stand-in holds for each thread of the process, as processors.
std::map<DWORD, CpuSet> HeldByThread(QvStandInGroups& sys, DWORD pid) {
  std::map<DWORD, CpuSet> out;
  for (DWORD tid : Threads(pid)) {
    QvStandInGroups::Affinity a = sys.Of(tid, pid);
    CpuSet s;
    s.SetWord(a.group, a.mask);
    out[tid] = s;
  }
  return out;
}

std::vector<ULONG> DefaultIds(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  std::vector<ULONG> ids(256);
  ULONG required = 0;
  BOOL ok = GetProcessDefaultCpuSets(h, ids.data(), static_cast<ULONG>(ids.size()), &required);
  CloseHandle(h);
  if (!ok) return {};
  ids.resize(required);
  return ids;
}

class Groups : public ::testing::TestWithParam<bool> {
 protected:
  bool cpuSets() const { return GetParam(); }
};

// A rule whose processors lie in one or several groups: every thread ends
// in a group of the rule and on none of its other processors, each group of
// it gets a thread, and the process reads back as the rule. A second set of
// the same rule moves no thread.
TEST_P(Groups, RuleHoldsAcrossAndWithinGroups) {
  struct Case {
    const char* what;
    std::vector<int> counts;
    const char* rule;
  } cases[] = {
      {"spanning groups 0-1 of 2", {24, 24}, "20-23,64-67"},
      {"within group 2 of 4", {20, 20, 20, 20}, "130-133"},
      {"every processor of 3", {8, 8, 8}, "0-7,64-71,128-135"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QvStandInGroups sys(c.counts, cpuSets());
    GroupLayout layout;
    ASSERT_TRUE(ReadGroupLayout(&layout));
    EXPECT_EQ(layout.groups, static_cast<int>(c.counts.size()));
    EXPECT_EQ(layout.CpuSets(), cpuSets());
    EXPECT_TRUE(layout.unreachable.Empty());
    qvtest::Child child(qvtest::SleeperPath(), {"4"});
    ASSERT_NE(child.pid(), 0u);
    EXPECT_EQ(GetSystemProcessors(), layout.processors);
    const CpuSet rule = List(c.rule);
    ASSERT_EQ(TrySetProcessProcessors(static_cast<int>(child.pid()), rule), 0u);

    CpuSet back;
    ASSERT_TRUE(GetProcessProcessors(child.pid(), &back));
    EXPECT_EQ(FormatCpuSet(back), c.rule);
    std::map<int, int> perGroup;
    for (const auto& t : HeldByThread(sys, child.pid())) {
      const int g = ProcessorGroup(t.second.Lowest());
      perGroup[g]++;
      const CpuSet inGroup = rule & t.second;
      EXPECT_FALSE(inGroup.Empty()) << "thread " << t.first << " on " << FormatCpuSet(t.second);
      if (!cpuSets()) {
        EXPECT_EQ(FormatCpuSet(t.second), FormatCpuSet(inGroup)) << "thread " << t.first;
      }
    }
    for (int cpu : rule.List()) EXPECT_TRUE(perGroup.count(ProcessorGroup(cpu))) << "no thread in the group of " << cpu;

    std::vector<ULONG> ids = DefaultIds(child.pid());
    if (cpuSets()) {
      std::vector<ULONG> want;
      if (rule != layout.processors)
        for (int cpu : rule.List()) want.push_back(sys.IdOf(cpu));
      EXPECT_EQ(ids, want) << "the process's default CPU sets";
    } else {
      EXPECT_TRUE(ids.empty());
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    }

    const int moved = sys.ThreadSets();
    EXPECT_GT(moved, 0);
    ASSERT_EQ(TrySetProcessProcessors(static_cast<int>(child.pid()), rule), 0u);
    EXPECT_EQ(sys.ThreadSets(), moved) << "a rule already held moves no thread";
  }
}

// The threads of one process in different groups, as something else put
// them: where the process may run is their union, met with its default CPU
// sets where it has some (which give way where a thread excludes them).
TEST_P(Groups, ThreadsInDifferentGroupsReadAsTheirUnion) {
  QvStandInGroups sys({16, 16, 16, 16}, cpuSets());
  GroupLayout layout;
  ASSERT_TRUE(ReadGroupLayout(&layout));
  qvtest::Child child(qvtest::SleeperPath(), {"4"});
  ASSERT_NE(child.pid(), 0u);
  std::vector<DWORD> tids = Threads(child.pid());
  ASSERT_GE(tids.size(), 3u);
  sys.PlaceThread(tids[0], 1, 0x3);   // 64-65
  sys.PlaceThread(tids[1], 3, 0x30);  // 196-197
  for (size_t i = 2; i < tids.size(); ++i) sys.PlaceThread(tids[i], 1, 0x2);
  CpuSet back;
  ASSERT_TRUE(GetProcessProcessors(child.pid(), &back));
  EXPECT_EQ(FormatCpuSet(back), "64-65,196-197");

  if (cpuSets()) {
    HANDLE h = OpenProcess(PROCESS_SET_LIMITED_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child.pid());
    const ULONG ids[] = {sys.IdOf(65), sys.IdOf(70), sys.IdOf(134)};
    ASSERT_TRUE(SetProcessDefaultCpuSets(h, ids, 3));
    CloseHandle(h);
    ASSERT_TRUE(GetProcessProcessors(child.pid(), &back));
    EXPECT_EQ(FormatCpuSet(back), "65,196-197") << "group 3's thread excludes every set, so keeps its affinity";
  }
}

// Processors 32 to 63 of a group: a 32-bit program's masks cannot name
// them. The 64-bit build gives them; the 32-bit one gives what it can, says
// that it could not give the rest and names them.
TEST_P(Groups, WhatThisBuildCannotReachIsTold) {
  QvStandInGroups sys({64, 64}, cpuSets());
  GroupLayout layout;
  ASSERT_TRUE(ReadGroupLayout(&layout));
  EXPECT_EQ(FormatCpuSet(layout.processors), "0-127");
  EXPECT_EQ(FormatCpuSet(layout.unreachable), k32Bit ? "32-63,96-127" : "");
  qvtest::Child child(qvtest::SleeperPath(), {"4"});
  ASSERT_NE(child.pid(), 0u);
  CpuSet free;
  ASSERT_TRUE(GetProcessProcessors(child.pid(), &free));
  EXPECT_EQ(FormatCpuSet(free), "0-63") << "a thread free in its group may run past what a mask shows";
  const CpuSet rule = List("30-33,94-97");
  EXPECT_EQ(FormatCpuSet(GetSystemProcessors()), "0-127") << "what is out of reach is not passed over";
  const DWORD err = TrySetProcessProcessors(static_cast<int>(child.pid()), rule);
  const std::string note = ProcessorsOutOfReach(rule);
  CpuSet back;
  ASSERT_TRUE(GetProcessProcessors(child.pid(), &back));
  if (k32Bit) {
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_NOT_SUPPORTED)) << "never told as done";
    EXPECT_NE(note.find("CPU 32-33,96-97 cannot be reached by this 32-bit build"), std::string::npos) << note;
    EXPECT_EQ(FormatCpuSet(back), "30-31,94-95");
    EXPECT_EQ(TrySetProcessProcessors(static_cast<int>(child.pid()), List("40-41")),
              static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    ASSERT_TRUE(GetProcessProcessors(child.pid(), &back));
    EXPECT_EQ(FormatCpuSet(back), "30-31,94-95") << "a rule of none it reaches changes nothing";
  } else {
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(note, "");
    EXPECT_EQ(FormatCpuSet(back), "30-33,94-97");
  }
}

INSTANTIATE_TEST_SUITE_P(CpuSets, Groups, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WithCpuSets" : "NoCpuSets"; });

// Refused: a set of none of the system's processors; a thread of another
// group that the rule cannot keep is moved, not left.
TEST(GroupsRefuse, AnEmptyOrAbsentSet) {
  QvStandInGroups sys({8, 8}, true);
  GroupLayout layout;
  ASSERT_TRUE(ReadGroupLayout(&layout));
  qvtest::Child child(qvtest::SleeperPath(), {"2"});
  ASSERT_NE(child.pid(), 0u);
  EXPECT_EQ(TrySetProcessProcessors(static_cast<int>(child.pid()), CpuSet()),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(TrySetProcessProcessors(static_cast<int>(child.pid()), List("8-63,200")),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER))
      << "never set in part";
  EXPECT_EQ(SetProcessProcessorsInGroups(child.pid(), layout, CpuSet()), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(sys.ThreadSets(), 0);
  EXPECT_TRUE(DefaultIds(child.pid()).empty());
}

// The 32-bit masks of the rules of processors 0 to 31 name processors 0 to
// 31 of the machine, in group 0, whatever group a process's threads are in:
// not the process's own group's, as the process-mask calls would.
TEST(GroupsMasks, RulesOfTheFirst32NameGroupZero) {
  QvStandInGroups sys({16, 16}, true);
  EXPECT_EQ(GetCPUMask(), 0xFFFFu);
  EXPECT_EQ(GetCPUCount(), 32);
  qvtest::Child child(qvtest::SleeperPath(), {"3"});
  ASSERT_NE(child.pid(), 0u);
  std::vector<DWORD> tids = Threads(child.pid());
  for (DWORD tid : tids) sys.PlaceThread(tid, 1, 0xF);
  EXPECT_EQ(GetProcessAffinity(child.pid()), 0u) << "on processors 64-67 only, none of 0 to 31";
  EXPECT_EQ(TrySetProcessAffinity(static_cast<int>(child.pid()), 0x6), 0u);
  EXPECT_EQ(GetProcessAffinity(child.pid()), 0x6u);
  for (const auto& t : HeldByThread(sys, child.pid())) EXPECT_EQ(FormatCpuSet(t.second), "1-2") << t.first;
  EXPECT_EQ(TrySetProcessAffinity(static_cast<int>(child.pid()), 0x10000), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  FreeProcessAffinity(static_cast<int>(child.pid()));
  CpuSet back;
  ASSERT_TRUE(GetProcessProcessors(child.pid(), &back));
  EXPECT_EQ(FormatCpuSet(back), "0-15,64-79") << "freed on every group, with no CPU sets to narrow it";
  EXPECT_TRUE(DefaultIds(child.pid()).empty());
}

// The map from the system's records names each processor's group, and a
// group's processors are numbered from its group times 64 in the 32-bit
// build too, whose masks show 32 of them.
TEST(GroupsMap, TheMapNamesTheGroups) {
  QvStandInGroups sys({20, 40, 8}, true);
  DWORD length = 0;
  ASSERT_FALSE(GetLogicalProcessorInformationEx(RelationAll, nullptr, &length));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<uint64_t> buf((length + 7) / 8);
  ASSERT_TRUE(GetLogicalProcessorInformationEx(
      RelationAll, reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buf.data()), &length));
  Topology map;
  ASSERT_TRUE(TopologyFromRecords(buf.data(), length, &map));
  std::vector<int> cpus;
  for (const ProcessorPlace& p : map.cpus) {
    cpus.push_back(p.cpu);
    EXPECT_EQ(p.group, ProcessorGroup(p.cpu)) << p.cpu;
    EXPECT_EQ(p.node, p.group) << p.cpu;
  }
  EXPECT_EQ(map.groups, 3);
  CpuSet seen;
  for (int cpu : cpus) seen.Add(cpu);
  EXPECT_EQ(FormatCpuSet(seen), k32Bit ? "0-19,64-95,128-135" : "0-19,64-103,128-135");
}

// Wine's own single group, through the real calls: the layout names this
// machine's processors, and a set through the process mask (the way of a
// system of one group) is what Wine really sets, read back the same.
TEST(WineGroup, OneGroupThroughTheRealCalls) {
  GroupLayout layout;
  ASSERT_TRUE(ReadGroupLayout(&layout)) << GetLastError();
  EXPECT_EQ(layout.groups, 1);
  RecordProperty("cpu_sets", layout.CpuSets() ? "yes" : "no");
  DWORD_PTR own = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &own, &system));
  EXPECT_EQ(layout.processors.Word(0), static_cast<uint64_t>(system));
  qvtest::Child child(qvtest::SleeperPath(), {"3"});
  ASSERT_NE(child.pid(), 0u);
  CpuSet back;
  ASSERT_TRUE(GetProcessProcessorsInGroups(child.pid(), layout, &back));
  EXPECT_EQ(back, layout.processors);
  const CpuSet lowest = CpuSet::FromMask(system & (~system + 1));
  for (const CpuSet& want : {lowest, layout.processors}) {
    SCOPED_TRACE(FormatCpuSet(want));
    ASSERT_EQ(SetProcessProcessorsInGroups(child.pid(), layout, want), 0u);
    EXPECT_EQ(qvtest::ProcessMask(child.pid()), static_cast<DWORD>(want.Word(0)));
    ASSERT_TRUE(GetProcessProcessorsInGroups(child.pid(), layout, &back));
    EXPECT_EQ(back, want);
  }
  // The portable calls, which on a system of one group leave it to the
  // process-mask or CPU-set calls.
  for (const CpuSet& want : {lowest, layout.processors}) {
    SCOPED_TRACE(FormatCpuSet(want));
    ASSERT_EQ(TrySetProcessProcessors(static_cast<int>(child.pid()), want), 0u);
    EXPECT_EQ(qvtest::ProcessMask(child.pid()), static_cast<DWORD>(want.Word(0)));
    ASSERT_TRUE(GetProcessProcessors(child.pid(), &back));
    EXPECT_EQ(back, want);
  }
}

}  // namespace
