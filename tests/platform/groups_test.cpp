// The Linux layer's processor groups and CPU sets, and its processor sets of
// run-time width, checked against the kernel's own view of real processes.
#include <gtest/gtest.h>
#include <sched.h>
#include <stddef.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/linux_kernel/processors.h"
#include "platform/win.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace {

using qvtest::Child;

static_assert(sizeof(SYSTEM_CPU_SET_INFORMATION) == 32, "Windows' layout");
static_assert(offsetof(SYSTEM_CPU_SET_INFORMATION, CpuSet.Id) == 8, "Windows' layout");
static_assert(offsetof(SYSTEM_CPU_SET_INFORMATION, CpuSet.Group) == 12, "Windows' layout");
static_assert(offsetof(SYSTEM_CPU_SET_INFORMATION, CpuSet.AllFlags) == 19, "Windows' layout");
static_assert(offsetof(SYSTEM_CPU_SET_INFORMATION, CpuSet.AllocationTag) == 24, "Windows' layout");
static_assert(sizeof(THREADENTRY32) == 28, "Windows' layout");

std::string ReadText(const char* path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

qv::Processors ListOf(const std::string& text) {
  qv::Processors set;
  qv::ReadProcessorList(text.data(), text.size(), &set);
  return set;
}

qv::Processors Online() { return ListOf(ReadText("/sys/devices/system/cpu/online")); }
qv::Processors Present() { return ListOf(ReadText("/sys/devices/system/cpu/present")); }

// The kernel's own list form, as Cpus_allowed_list writes it.
std::string TextOf(const std::vector<int>& cpus) {
  std::string out;
  for (size_t i = 0; i < cpus.size();) {
    size_t j = i;
    while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(cpus[i]);
    if (j > i) out += "-" + std::to_string(cpus[j]);
    i = j + 1;
  }
  return out;
}

bool EveryThreadOn(pid_t pid, const std::string& want) {
  std::vector<std::string> lists = qvtest::ThreadLists(pid);
  if (lists.empty()) return false;
  for (const std::string& l : lists)
    if (l != want) return false;
  return true;
}

std::vector<SYSTEM_CPU_SET_INFORMATION> CpuSets() {
  ULONG need = 0;
  EXPECT_FALSE(GetSystemCpuSetInformation(nullptr, 0, &need, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<SYSTEM_CPU_SET_INFORMATION> sets(need / sizeof(SYSTEM_CPU_SET_INFORMATION));
  ULONG got = 0;
  EXPECT_TRUE(GetSystemCpuSetInformation(sets.data(), need, &got, nullptr, 0));
  EXPECT_EQ(got, need);
  return sets;
}

// The caller's own cpuset (a container's) marks the rest as others'.
bool Confined() {
  DWORD count = 0;
  GetOwnConfinement(nullptr, 0, &count);
  return count != 0;
}

TEST(Groups, CountTheMachinesProcessorsInGroupsOf64) {
  const qv::Processors online = Online(), present = Present();
  const int groups = present.Highest() / 64 + 1;
  EXPECT_EQ(GetActiveProcessorGroupCount(), groups);
  EXPECT_EQ(GetMaximumProcessorGroupCount(), groups);
  EXPECT_EQ(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS), static_cast<DWORD>(online.Count()));
  EXPECT_EQ(GetMaximumProcessorCount(ALL_PROCESSOR_GROUPS), static_cast<DWORD>(present.Count()));
  DWORD sum = 0;
  for (int g = 0; g < groups; ++g) {
    int inGroup = 0;
    for (int cpu : online.List()) inGroup += cpu / 64 == g;
    EXPECT_EQ(GetActiveProcessorCount(static_cast<WORD>(g)), static_cast<DWORD>(inGroup)) << "group " << g;
    sum += GetActiveProcessorCount(static_cast<WORD>(g));
  }
  EXPECT_EQ(sum, static_cast<DWORD>(online.Count()));
  SetLastError(0);
  EXPECT_EQ(GetActiveProcessorCount(static_cast<WORD>(groups)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetMaximumProcessorCount(static_cast<WORD>(groups)), 0u);

  // The map's group record says the same.
  DWORD length = 0;
  GetLogicalProcessorInformationEx(RelationGroup, nullptr, &length);
  std::vector<BYTE> buf(length);
  auto* r = reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buf.data());
  ASSERT_TRUE(GetLogicalProcessorInformationEx(RelationGroup, r, &length));
  EXPECT_EQ(r->Group.ActiveGroupCount, GetActiveProcessorGroupCount());
  for (int g = 0; g < r->Group.ActiveGroupCount; ++g)
    EXPECT_EQ(r->Group.GroupInfo[g].ActiveProcessorCount, GetActiveProcessorCount(static_cast<WORD>(g)));
}

TEST(CpuSets, OnePerOnlineProcessorInWindowsLayout) {
  const qv::Processors online = Online();
  const std::vector<SYSTEM_CPU_SET_INFORMATION> sets = CpuSets();
  ASSERT_EQ(sets.size(), static_cast<size_t>(online.Count()));
  const std::vector<int> cpus = online.List();
  for (size_t i = 0; i < sets.size(); ++i) {
    SCOPED_TRACE(cpus[i]);
    EXPECT_EQ(sets[i].Size, sizeof(SYSTEM_CPU_SET_INFORMATION));
    EXPECT_EQ(sets[i].Type, CpuSetInformation);
    EXPECT_EQ(sets[i].CpuSet.Id, 0x100u + static_cast<DWORD>(cpus[i]));
    EXPECT_EQ(sets[i].CpuSet.Group * 64 + sets[i].CpuSet.LogicalProcessorIndex, cpus[i]);
    if (!Confined()) {
      EXPECT_EQ(sets[i].CpuSet.AllFlags, 0);
    }
  }
  // Processors of one core share its index; the index is one of the core's.
  for (const SYSTEM_CPU_SET_INFORMATION& s : sets) {
    const int cpu = s.CpuSet.Group * 64 + s.CpuSet.LogicalProcessorIndex;
    std::string siblings =
        ReadText(("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/thread_siblings_list").c_str());
    if (siblings.empty()) continue;
    EXPECT_TRUE(ListOf(siblings).Has(s.CpuSet.Group * 64 + s.CpuSet.CoreIndex)) << cpu;
  }
  ULONG got = 0;
  SYSTEM_CPU_SET_INFORMATION one;
  EXPECT_FALSE(GetSystemCpuSetInformation(&one, sizeof one - 1, &got, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(got, sets.size() * sizeof one);
  EXPECT_FALSE(GetSystemCpuSetInformation(&one, sizeof one, &got, nullptr, 1));  // flags are reserved
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A fixture machine of 4 096 processors: sets past 1 024, groups past 15.
TEST(CpuSets, OfAMachineOf4096Processors) {
  const std::string root = qvtest::MakeTempDir("qv-groups-");
  ASSERT_FALSE(root.empty());
  const std::string cpu = root + "/sys/devices/system/cpu";
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::create_directories(cpu, ec));
  std::ofstream(cpu + "/online") << "0-4095\n";
  std::ofstream(cpu + "/present") << "0-4095\n";
  ULONG need = 0;
  EXPECT_FALSE(QvSystemCpuSetInformationAt(root.c_str(), nullptr, 0, &need));
  std::vector<SYSTEM_CPU_SET_INFORMATION> sets(4096);
  const bool read = QvSystemCpuSetInformationAt(root.c_str(), sets.data(), need, &need);
  qvtest::RemoveTree(root);
  ASSERT_EQ(need, 4096 * sizeof(SYSTEM_CPU_SET_INFORMATION));
  ASSERT_TRUE(read);
  for (int i : {0, 63, 64, 1023, 1024, 1025, 4095}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sets[i].CpuSet.Id, 0x100u + i);
    EXPECT_EQ(sets[i].CpuSet.Group, i / 64);
    EXPECT_EQ(sets[i].CpuSet.LogicalProcessorIndex, i % 64);
  }
}

// Two packages of 40 cores of two threads, core c holding processors c and
// c+80 as big servers number them; a node and a last-level cache a package.
// Indexes are of each group's own lowest processor of the core or cache.
TEST(CpuSets, IndexesOfCoresCachesAndNodesAcrossGroups) {
  const std::string root = qvtest::MakeTempDir("qv-groups-");
  ASSERT_FALSE(root.empty());
  auto file = [&](const std::string& rel, const std::string& text) {
    const std::filesystem::path p = std::filesystem::path(root) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text << "\n";
  };
  file("sys/devices/system/cpu/online", "0-159");
  file("sys/devices/system/cpu/present", "0-159");
  for (int cpu = 0; cpu < 160; ++cpu) {
    const int core = cpu % 80, package = core / 40;
    const std::string at = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/";
    const std::string siblings = std::to_string(core) + "," + std::to_string(core + 80);
    file(at + "topology/physical_package_id", std::to_string(package));
    file(at + "topology/core_id", std::to_string(core % 40));
    file(at + "topology/thread_siblings_list", siblings);
    file(at + "topology/core_cpus_list", siblings);
    file(at + "cache/index0/level", "1");
    file(at + "cache/index0/type", "Data");
    file(at + "cache/index0/size", "32K");
    file(at + "cache/index0/shared_cpu_list", siblings);
    file(at + "cache/index3/level", "3");
    file(at + "cache/index3/type", "Unified");
    file(at + "cache/index3/size", "32768K");
    file(at + "cache/index3/shared_cpu_list", package ? "40-79,120-159" : "0-39,80-119");
  }
  file("sys/devices/system/node/node0/cpulist", "0-39,80-119");
  file("sys/devices/system/node/node1/cpulist", "40-79,120-159");
  ULONG need = 0;
  QvSystemCpuSetInformationAt(root.c_str(), nullptr, 0, &need);
  std::vector<SYSTEM_CPU_SET_INFORMATION> sets(need / sizeof(SYSTEM_CPU_SET_INFORMATION));
  const bool read = QvSystemCpuSetInformationAt(root.c_str(), sets.data(), need, &need);
  qvtest::RemoveTree(root);
  ASSERT_TRUE(read);
  ASSERT_EQ(sets.size(), 160u);
  struct Case {
    int cpu, group, index, core, cache, node;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},     {41, 0, 41, 41, 40, 1},  {63, 0, 63, 63, 40, 1}, {64, 1, 0, 0, 0, 1},
      {70, 1, 6, 6, 0, 1},    {100, 1, 36, 36, 16, 0}, {127, 1, 63, 63, 0, 1}, {128, 2, 0, 0, 0, 1},
      {150, 2, 22, 22, 0, 1}, {159, 2, 31, 31, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpu);
    const SYSTEM_CPU_SET_INFORMATION& s = sets[static_cast<size_t>(c.cpu)];
    EXPECT_EQ(s.CpuSet.Id, 0x100u + static_cast<DWORD>(c.cpu));
    EXPECT_EQ(s.CpuSet.Group, c.group);
    EXPECT_EQ(s.CpuSet.LogicalProcessorIndex, c.index);
    EXPECT_EQ(s.CpuSet.CoreIndex, c.core);
    EXPECT_EQ(s.CpuSet.LastLevelCacheIndex, c.cache);
    EXPECT_EQ(s.CpuSet.NumaNodeIndex, c.node);
    EXPECT_EQ(s.CpuSet.EfficiencyClass, 0);
  }
}

TEST(KernelSets, SizedAsTheKernelTakesThem) {
  // As the possible processors need, in whole words.
  const qv::Processors possible = ListOf(ReadText("/sys/devices/system/cpu/possible"));
  const size_t words = static_cast<size_t>(possible.Highest()) / qv::Processors::kBits + 1;
  EXPECT_EQ(QvKernelSetBytes(), words * sizeof(unsigned long));

  struct Case {
    const char* name;
    long ids;      // the stand-in nr_cpu_ids the sizes start from
    size_t bytes;  // after one read: grown from too small, kept otherwise
  };
  const Case cases[] = {
      {"a kernel of 4096", 4096, 512},
      {"a kernel of 8192", 8192, 1024},
      {"just past a cpu_set_t", 1025, 136},
      {"too small: grown at the first refusal", 0, words * sizeof(unsigned long)},
  };
  Child child(qvtest::SleeperPath(), {"3", "--with-parent"});
  ASSERT_NE(child.pid(), qvtest::kNoPid);
  const std::vector<int> cpus = Online().List();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvSetKernelProcessorIds(c.ids);
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_SET_LIMITED_INFORMATION, FALSE,
                           static_cast<DWORD>(child.pid()));
    ASSERT_NE(h, nullptr);
    const ULONG id = 0x100 + static_cast<ULONG>(cpus.back());
    EXPECT_TRUE(SetProcessDefaultCpuSets(h, &id, 1));
    EXPECT_TRUE(EveryThreadOn(child.pid(), std::to_string(cpus.back())));
    ULONG ids[4], required = 0;
    EXPECT_TRUE(GetProcessDefaultCpuSets(h, ids, 4, &required));
    if (cpus.size() > 1) {
      ASSERT_EQ(required, 1u);
      EXPECT_EQ(ids[0], id);
    }
    DWORD_PTR mask = 0, system = 0;
    EXPECT_TRUE(GetProcessAffinityMask(h, &mask, &system));
    EXPECT_EQ(mask, cpus.back() < 64 ? DWORD_PTR{1} << cpus.back() : 0);
    EXPECT_EQ(QvKernelSetBytes(), c.bytes);
    EXPECT_TRUE(SetProcessDefaultCpuSets(h, nullptr, 0));
    EXPECT_TRUE(EveryThreadOn(child.pid(), TextOf(cpus)));
    CloseHandle(h);
  }
  QvSetKernelProcessorIds(-1);
  EXPECT_EQ(QvKernelSetBytes(), words * sizeof(unsigned long));
}

class ChildSets : public ::testing::Test {
 protected:
  void SetUp() override {
    cpus = Online().List();
    child = Child(qvtest::SleeperPath(), {"4", "--with-parent"});
    ASSERT_NE(child.pid(), qvtest::kNoPid);
    h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_SET_LIMITED_INFORMATION, FALSE,
                    static_cast<DWORD>(child.pid()));
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override {
    if (h) CloseHandle(h);
  }
  std::vector<int> cpus;
  Child child;
  HANDLE h = nullptr;
};

TEST_F(ChildSets, DefaultSetsGoToEveryThreadAndReadBack) {
  std::vector<std::vector<int>> cases = {{cpus.front()}, {cpus.back()}};
  if (cpus.size() >= 3) cases.push_back({cpus[0], cpus[2]});
  if (cpus.size() >= 2) cases.push_back(std::vector<int>(cpus.begin() + 1, cpus.end()));
  for (const std::vector<int>& want : cases) {
    SCOPED_TRACE(TextOf(want));
    std::vector<ULONG> ids;
    for (int cpu : want) ids.push_back(0x100 + static_cast<ULONG>(cpu));
    ASSERT_TRUE(SetProcessDefaultCpuSets(h, ids.data(), static_cast<ULONG>(ids.size())));
    EXPECT_TRUE(EveryThreadOn(child.pid(), TextOf(want)));
    ULONG required = 0;
    if (want.size() < cpus.size()) {
      EXPECT_FALSE(GetProcessDefaultCpuSets(h, nullptr, 0, &required));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
      EXPECT_EQ(required, ids.size());
      std::vector<ULONG> got(required);
      ASSERT_TRUE(GetProcessDefaultCpuSets(h, got.data(), required, &required));
      EXPECT_EQ(got, ids);
    }
    USHORT groups[4], count = 4;
    ASSERT_TRUE(GetProcessGroupAffinity(h, &count, groups));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(groups[0], want[0] / 64);
  }
  // No sets: free on every online processor, read as no assignment.
  ASSERT_TRUE(SetProcessDefaultCpuSets(h, nullptr, 0));
  EXPECT_TRUE(EveryThreadOn(child.pid(), TextOf(cpus)));
  ULONG required = 7;
  EXPECT_TRUE(GetProcessDefaultCpuSets(h, nullptr, 0, &required));
  EXPECT_EQ(required, 0u);
}

// Ids of no processor here are refused and change nothing.
TEST_F(ChildSets, IdsOfNoProcessorAreRefused) {
  const ULONG first = 0x100 + static_cast<ULONG>(cpus.front());
  ASSERT_TRUE(SetProcessDefaultCpuSets(h, &first, 1));
  const ULONG cases[][2] = {
      {first, 0x100 + static_cast<ULONG>(cpus.back()) + 1},
      {first, 0x100 + 64},
      {first, 0x100 + 1024},
      {first, 0x100 + 8191},
      {first, 0xFF},
      {first, 0},
  };
  for (const auto& ids : cases) {
    SCOPED_TRACE(ids[1]);
    if (Online().Has(static_cast<int>(ids[1]) - 0x100)) continue;
    SetLastError(0);
    EXPECT_FALSE(SetProcessDefaultCpuSets(h, ids, 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(EveryThreadOn(child.pid(), std::to_string(cpus.front())));
  }
  EXPECT_FALSE(SetProcessDefaultCpuSets(h, nullptr, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A handle that may only read the process may not set it.
  HANDLE reader = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child.pid()));
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(SetProcessDefaultCpuSets(reader, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(reader);
}

TEST_F(ChildSets, ThreadsSnapshotOpenedAndSetInTheirGroup) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  ASSERT_NE(snap, INVALID_HANDLE_VALUE);
  std::vector<pid_t> seen;
  THREADENTRY32 t;
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
    if (t.th32OwnerProcessID == static_cast<DWORD>(child.pid())) seen.push_back(static_cast<pid_t>(t.th32ThreadID));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  CloseHandle(snap);
  std::vector<pid_t> tids = qvtest::ThreadIds(child.pid());
  std::sort(seen.begin(), seen.end());
  std::sort(tids.begin(), tids.end());
  ASSERT_EQ(seen, tids);

  const pid_t tid = tids.back();
  HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION | THREAD_SET_INFORMATION, FALSE, static_cast<DWORD>(tid));
  ASSERT_NE(thread, nullptr);
  GROUP_AFFINITY free;
  ASSERT_TRUE(GetThreadGroupAffinity(thread, &free));
  EXPECT_EQ(free.Group, 0);
  EXPECT_EQ(free.Mask, static_cast<KAFFINITY>(qvtest::OnlineMask64()));

  GROUP_AFFINITY one, previous;
  memset(&one, 0, sizeof one);
  one.Group = static_cast<WORD>(cpus.back() / 64);
  one.Mask = KAFFINITY{1} << (cpus.back() % 64);
  ASSERT_TRUE(SetThreadGroupAffinity(thread, &one, &previous));
  EXPECT_EQ(previous.Mask, free.Mask);
  EXPECT_EQ(qvtest::ThreadLists(child.pid()).size(), tids.size());
  GROUP_AFFINITY now;
  ASSERT_TRUE(GetThreadGroupAffinity(thread, &now));
  EXPECT_EQ(now.Mask, one.Mask);
  EXPECT_EQ(now.Group, one.Group);

  // A group or processor the machine lacks, or none, is refused.
  GROUP_AFFINITY bad = one;
  bad.Group = GetActiveProcessorGroupCount();
  EXPECT_FALSE(SetThreadGroupAffinity(thread, &bad, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  bad = one;
  bad.Mask = 0;
  EXPECT_FALSE(SetThreadGroupAffinity(thread, &bad, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  if (cpus.back() % 64 < 63 && !Online().Has(cpus.back() + 1)) {
    bad = one;
    bad.Mask |= KAFFINITY{1} << (cpus.back() % 64 + 1);
    EXPECT_FALSE(SetThreadGroupAffinity(thread, &bad, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  ASSERT_TRUE(GetThreadGroupAffinity(thread, &now));
  EXPECT_EQ(now.Mask, one.Mask);
  CloseHandle(thread);

  HANDLE reader = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(tid));
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(SetThreadGroupAffinity(reader, &one, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(reader);
  EXPECT_EQ(OpenThread(THREAD_QUERY_INFORMATION, FALSE, 0), nullptr);
}

}  // namespace
