// Processor sets of any width on real children: set through
// TrySetProcessProcessors, read back thread by thread from the kernel and
// through GetProcessProcessors.
#include <gtest/gtest.h>
#include <grp.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/win.h"
#include "process/affinity.h"
#include "tests/support/process.h"
#include "util/cpuset.h"

namespace {

using qvtest::Child;

CpuSet Online() {
  std::ifstream in("/sys/devices/system/cpu/online");
  std::string text;
  std::getline(in, text);
  CpuSet set;
  EXPECT_TRUE(ParseCpuSet(text.c_str(), &set)) << text;
  return set;
}

// What this copy may give: the online processors, within its own cpuset.
CpuSet Own() {
  CpuSet own = Online();
  DWORD count = 0;
  GetOwnConfinement(nullptr, 0, &count);
  if (count) {
    std::vector<DWORD> cpus(count);
    EXPECT_TRUE(GetOwnConfinement(cpus.data(), count, &count));
    own = CpuSet();
    for (DWORD cpu : cpus) own.Add(static_cast<int>(cpu));
  }
  return own;
}

bool EveryThreadOn(pid_t pid, const CpuSet& want, std::string* saw) {
  std::vector<std::string> lists = qvtest::ThreadLists(pid);
  saw->clear();
  bool all = !lists.empty();
  for (const std::string& l : lists) {
    *saw += l + ";";
    if (l != FormatCpuSet(want)) all = false;
  }
  return all;
}

TEST(WideAffinity, SystemProcessorsAreTheOnlineOnesThisCopyMayGive) {
  EXPECT_EQ(FormatCpuSet(GetSystemProcessors()), FormatCpuSet(Own()));
  EXPECT_EQ(GetSystemProcessors().Low32(), GetCPUMask());
}

TEST(WideAffinity, SetsEveryThreadAndReadsItBack) {
  const std::vector<int> cpus = GetSystemProcessors().List();
  ASSERT_FALSE(cpus.empty());
  struct Case {
    const char* name;
    std::vector<int> want;
  };
  std::vector<Case> cases = {{"the first", {cpus.front()}}, {"the last", {cpus.back()}}};
  if (cpus.size() >= 4) cases.push_back({"every other", {cpus[0], cpus[2]}});
  if (cpus.size() >= 2) cases.push_back({"all but the first", std::vector<int>(cpus.begin() + 1, cpus.end())});
  cases.push_back({"all of them", cpus});
  Child child(qvtest::SleeperPath(), {"5", "--with-parent"});
  ASSERT_NE(child.pid(), qvtest::kNoPid);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CpuSet want;
    for (int cpu : c.want) want.Add(cpu);
    ASSERT_EQ(TrySetProcessProcessors(child.pid(), want), 0u);
    std::string saw;
    EXPECT_TRUE(EveryThreadOn(child.pid(), want, &saw)) << saw;
    CpuSet read;
    ASSERT_TRUE(GetProcessProcessors(static_cast<DWORD>(child.pid()), &read));
    EXPECT_EQ(FormatCpuSet(read), FormatCpuSet(want));
    EXPECT_EQ(GetProcessAffinity(static_cast<DWORD>(child.pid())), want.Low32());
  }
}

// The union of the threads' processors, as a process's mask is.
TEST(WideAffinity, ReadsTheUnionOfThreadsSetApart) {
  const std::vector<int> cpus = GetSystemProcessors().List();
  if (cpus.size() < 2) GTEST_SKIP() << "needs two processors";
  Child child(qvtest::SleeperPath(), {"3", "--with-parent"});
  ASSERT_NE(child.pid(), qvtest::kNoPid);
  // A sanitizer's runtime may add a thread of its own: every other one on the last.
  std::vector<pid_t> tids = qvtest::ThreadIds(child.pid());
  ASSERT_GE(tids.size(), 2u);
  for (size_t i = 0; i < tids.size(); ++i) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(i % 2 ? cpus.back() : cpus.front(), &set);
    ASSERT_EQ(sched_setaffinity(tids[i], sizeof set, &set), 0);
  }
  CpuSet read;
  ASSERT_TRUE(GetProcessProcessors(static_cast<DWORD>(child.pid()), &read));
  CpuSet want;
  want.Add(cpus.front());
  want.Add(cpus.back());
  EXPECT_EQ(FormatCpuSet(read), FormatCpuSet(want));
}

// Processors the machine lacks are refused and told, and nothing is set.
TEST(WideAffinity, AbsentProcessorsAreRefusedAndNothingIsSet) {
  const CpuSet system = GetSystemProcessors();
  const int first = system.Lowest();
  Child child(qvtest::SleeperPath(), {"3", "--with-parent"});
  ASSERT_NE(child.pid(), qvtest::kNoPid);
  CpuSet only;
  only.Add(first);
  ASSERT_EQ(TrySetProcessProcessors(child.pid(), only), 0u);
  const int absent[] = {system.Highest() + 1, 32, 63, 64, 127, 1023, 1024, 4095, CpuSet::kLimit - 1};
  for (int cpu : absent) {
    if (system.Has(cpu)) continue;
    SCOPED_TRACE(cpu);
    CpuSet ask = system;
    ask.Add(cpu);
    EXPECT_EQ(TrySetProcessProcessors(child.pid(), ask), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    std::string saw;
    EXPECT_TRUE(EveryThreadOn(child.pid(), only, &saw)) << saw;
  }
  EXPECT_EQ(TrySetProcessProcessors(child.pid(), CpuSet()), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Run as another user (nobody, when this is root): another's process is
// refused as not this user's, and not read.
TEST(WideAffinity, ProcessesOfOthersAreNotThisUsersToChange) {
  Child child(qvtest::SleeperPath(), {"3", "--with-parent"});
  ASSERT_NE(child.pid(), qvtest::kNoPid);
  const pid_t target = geteuid() == 0 ? child.pid() : 1;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    close(fds[0]);
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
      _exit(2);
    CpuSet read;
    const DWORD results[2] = {TrySetProcessProcessors(target, GetSystemProcessors()),
                              GetProcessProcessors(static_cast<DWORD>(target), &read) ? 1u : 0u};
    _exit(write(fds[1], results, sizeof results) == sizeof results ? 0 : 3);
  }
  close(fds[1]);
  DWORD results[2] = {0, 2};
  EXPECT_EQ(read(fds[0], results, sizeof results), static_cast<ssize_t>(sizeof results));
  close(fds[0]);
  int status = 0;
  waitpid(other, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(results[0], static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(results[1], 0u);
  CpuSet read;
  EXPECT_FALSE(GetProcessProcessors(0x7FFFFFF0u, &read));
}

// A stand-in system of several groups: the layer's own calls, but for the
// count of groups, so that the calls across groups meet the real kernel.
// Which calls it has is the case's: with CPU sets, or with none (Windows 7
// and 8), or with a setter but no reader of them (as Wine 8 has).
WORD WINAPI TwoGroups() { return 2; }

class StandInGroups {
 public:
  StandInGroups(bool withSets, bool withReader) {
    HMODULE kernel = LoadLibraryA("Kernel32.dll");
    FARPROC setMask = GetProcAddress(kernel, "SetProcessAffinityMask");
    FreeLibrary(kernel);
    exports_ = {{"SetProcessAffinityMask", setMask},
                {"GetActiveProcessorGroupCount", Export(TwoGroups)},
                {"GetProcessGroupAffinity", Export(GetProcessGroupAffinity)},
                {"GetThreadGroupAffinity", Export(GetThreadGroupAffinity)}};
    if (withSets) {
      exports_.push_back({"GetSystemCpuSetInformation", Export(GetSystemCpuSetInformation)});
      exports_.push_back({"SetProcessDefaultCpuSets", Export(SetProcessDefaultCpuSets)});
      if (withReader) exports_.push_back({"GetProcessDefaultCpuSets", Export(GetProcessDefaultCpuSets)});
    }
    QvStandInModule("Kernel32.dll", exports_.data(), exports_.size());
  }
  ~StandInGroups() { QvClearStandIn("Kernel32.dll"); }

 private:
  std::vector<QvExport> exports_;
};

TEST(WideAffinity, AcrossGroupsThroughCpuSets) {
  StandInGroups groups(true, true);
  const std::vector<int> cpus = GetSystemProcessors().List();
  Child child(qvtest::SleeperPath(), {"4", "--with-parent"});
  ASSERT_NE(child.pid(), qvtest::kNoPid);
  std::vector<std::vector<int>> cases = {{cpus.back()}};
  if (cpus.size() >= 3) cases.push_back({cpus[0], cpus[2]});
  cases.push_back(cpus);  // free: no CPU sets, read through the groups
  for (const std::vector<int>& c : cases) {
    CpuSet want;
    for (int cpu : c) want.Add(cpu);
    SCOPED_TRACE(FormatCpuSet(want));
    ASSERT_EQ(TrySetProcessProcessors(child.pid(), want), 0u);
    std::string saw;
    EXPECT_TRUE(EveryThreadOn(child.pid(), want, &saw)) << saw;
    CpuSet read;
    ASSERT_TRUE(GetProcessProcessors(static_cast<DWORD>(child.pid()), &read));
    EXPECT_EQ(FormatCpuSet(read), FormatCpuSet(want));
  }
}

// Without CPU sets that can be read back, a set across groups is told as
// not possible, never set in part or reported as set.
TEST(WideAffinity, AcrossGroupsWithoutCpuSetsIsTold) {
  const CpuSet system = GetSystemProcessors();
  Child child(qvtest::SleeperPath(), {"3", "--with-parent"});
  ASSERT_NE(child.pid(), qvtest::kNoPid);
  CpuSet first;
  first.Add(system.Lowest());
  ASSERT_EQ(TrySetProcessProcessors(child.pid(), first), 0u);
  for (bool withSets : {false, true}) {
    SCOPED_TRACE(withSets ? "a setter of CPU sets, no reader" : "no CPU sets");
    StandInGroups groups(withSets, false);
    EXPECT_EQ(TrySetProcessProcessors(child.pid(), system), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    std::string saw;
    EXPECT_TRUE(EveryThreadOn(child.pid(), first, &saw)) << saw;
    CpuSet read;
    ASSERT_TRUE(GetProcessProcessors(static_cast<DWORD>(child.pid()), &read));
    EXPECT_EQ(FormatCpuSet(read), FormatCpuSet(first));
  }
}

}  // namespace
