// Process control through the platform's own API: these run on Linux and, built
// for Windows, under Wine.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "util/cpuset.h"

namespace {

struct MaskCase {
  const char* text;
  int length;
  DWORD mask;
};

TEST(GetMask, ReadsProcessorsFromTheLeft) {
  const MaskCase cases[] = {
      {"", 3, 0x7},
      {"010", 3, 0x2},
      {"01", 3, 0x6},
      {"1x0", 3, 0x3},
      {"111", 2, 0x3},
      {"111", 0, 0},
      {"", 0, 0},
      {"", 32, 0xFFFFFFFFu},
      {"", 31, 0x7FFFFFFFu},
      {"0", 1, 0},
      {"1", 1, 1},
      {"2", 1, 1},
      {"00000000000000000000000000000001", 32, 0x80000000u},
      // Positions 32 to 38 add nothing; texts and lengths beyond 39 are cut to 39.
      {"", 39, 0xFFFFFFFFu},
      {"0000000000000000000000000000000000000000000000000", 60, 0},
      {"00000000000000000000000000000000111111111111", 44, 0},
      {"0", 100, 0xFFFFFFFEu},
  };
  for (const MaskCase& c : cases)
    EXPECT_EQ(GetMask(c.text, c.length), c.mask) << '"' << c.text << "\" length " << c.length;
}

TEST(Processors, CountAndMaskAgree) {
  int count = GetCPUCount();
  DWORD mask = GetCPUMask();
  ASSERT_GE(count, 1);
  ASSERT_NE(mask, 0u);
  int bits = 0;
  for (int i = 0; i < 32; ++i) bits += (mask >> i) & 1;
  if (count <= 32) {
    EXPECT_EQ(bits, count);
  }
}

struct Seen {
  std::vector<DWORD> pids;
  std::vector<std::string> paths;  // beside pids, where a walk collects them
  std::string ownPath;
  int calls = 0;
};

// The user value is 32 bits; these tests pass a pointer through it only where
// pointers are 32 bits, and otherwise a static object's index.
Seen seenStore[2];
LONG Ref(int i) { return sizeof(void*) == 4 ? static_cast<LONG>(reinterpret_cast<intptr_t>(&seenStore[i])) : i; }
Seen& Deref(LONG user) {
  return sizeof(void*) == 4 ? *reinterpret_cast<Seen*>(static_cast<intptr_t>(user)) : seenStore[user];
}

int CollectRef(DWORD pid, WORD reserved, const char* path, LONG user) {
  Seen& seen = Deref(user);
  EXPECT_EQ(reserved, 0);
  seen.pids.push_back(pid);
  if (pid == GetCurrentProcessId()) seen.ownPath = path;
  return 1;
}

int StopAtOnceRef(DWORD, WORD, const char*, LONG user) {
  ++Deref(user).calls;
  return 0;
}

TEST(EnumProcs, VisitsThisProcessWithItsPath) {
  seenStore[0] = Seen();
  ASSERT_EQ(EnumProcs(CollectRef, Ref(0)), 1);
  const Seen& seen = seenStore[0];
  EXPECT_GT(seen.pids.size(), 1u);
  EXPECT_NE(std::find(seen.pids.begin(), seen.pids.end(), GetCurrentProcessId()), seen.pids.end());
  EXPECT_FALSE(seen.ownPath.empty());
  EXPECT_NE(seen.ownPath.find("process_portable_test"), std::string::npos) << seen.ownPath;
}

TEST(EnumProcs, CallbackStopsTheWalk) {
  seenStore[1] = Seen();
  EXPECT_EQ(EnumProcs(StopAtOnceRef, Ref(1)), 0);
  EXPECT_EQ(seenStore[1].calls, 1);
}

struct Modules {
  std::vector<std::string> paths;
  int stopAfter = -1;
};
Modules moduleStore;

int CollectModule(HMODULE, const char* path, LONG) {
  EXPECT_NE(path[0], '\0');
  moduleStore.paths.push_back(path);
  return moduleStore.stopAfter < 0 || static_cast<int>(moduleStore.paths.size()) < moduleStore.stopAfter;
}

TEST(EnumModules, MainModuleFirstThenTheLibraries) {
  seenStore[0] = Seen();
  ASSERT_EQ(EnumProcs(CollectRef, Ref(0)), 1);
  moduleStore = Modules();
  EXPECT_NE(EnumModules(GetCurrentProcessId(), CollectModule, 0), 0);
  ASSERT_GE(moduleStore.paths.size(), 2u);
  EXPECT_EQ(moduleStore.paths[0], seenStore[0].ownPath);

  moduleStore = Modules();
  moduleStore.stopAfter = 1;
  EXPECT_EQ(EnumModules(GetCurrentProcessId(), CollectModule, 0), 0);
  EXPECT_EQ(moduleStore.paths.size(), 1u);
}

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

int CollectPathsRef(DWORD pid, WORD, const char* path, LONG user) {
  Seen& seen = Deref(user);
  seen.pids.push_back(pid);
  seen.paths.push_back(path);
  return 1;
}

TEST(FindProcess, FindsByFileNameIgnoringCaseAndUpperCasesTheName) {
  seenStore[0] = Seen();
  ASSERT_EQ(EnumProcs(CollectRef, Ref(0)), 1);
  std::string path = seenStore[0].ownPath;
  size_t slash = path.find_last_of("\\/");
  std::string file = path.substr(slash + 1);
  std::string mixed = file;
  for (size_t i = 0; i < mixed.size(); i += 2)
    if (mixed[i] >= 'A' && mixed[i] <= 'Z') mixed[i] = static_cast<char>(mixed[i] - 'A' + 'a');
  for (size_t i = 1; i < mixed.size(); i += 2)
    if (mixed[i] >= 'a' && mixed[i] <= 'z') mixed[i] = static_cast<char>(mixed[i] - 'a' + 'A');
  std::vector<char> name(mixed.begin(), mixed.end());
  name.push_back('\0');
  // Another copy of this program may be running (another build's tests, say),
  // and then the walk may come to it first: any process of this file name is
  // right, as long as it was there just before or just after the look.
  seenStore[0] = Seen();
  ASSERT_EQ(EnumProcs(CollectPathsRef, Ref(0)), 1);
  DWORD found = FindProcess(name.data());
  ASSERT_EQ(EnumProcs(CollectPathsRef, Ref(0)), 1);
  bool named = false;
  for (size_t i = 0; i < seenStore[0].pids.size(); i++)
    if (seenStore[0].pids[i] == found && FileNameOf(seenStore[0].paths[i]) == file) named = true;
  EXPECT_TRUE(named) << "found " << found << ", not a process named " << file << " (this one is "
                     << GetCurrentProcessId() << ")";
  std::string upper = file;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  EXPECT_STREQ(name.data(), upper.c_str());

  char missing[] = "no-such-program-here.bin";
  EXPECT_EQ(FindProcess(missing), 0u);
  EXPECT_STREQ(missing, "NO-SUCH-PROGRAM-HERE.BIN");
}

TEST(Affinity, OwnMaskReadsAndSetsBack) {
  DWORD own = GetProcessAffinity(GetCurrentProcessId());
  ASSERT_NE(own, 0u);
  EXPECT_EQ(own & ~GetCPUMask(), 0u);
  SetProcessAffinity(static_cast<int>(GetCurrentProcessId()), own);
  EXPECT_EQ(GetProcessAffinity(GetCurrentProcessId()), own);
  // Refused masks change nothing.
  SetProcessAffinity(static_cast<int>(GetCurrentProcessId()), 0);
  EXPECT_EQ(GetProcessAffinity(GetCurrentProcessId()), own);
}

// Processor sets through the system's own calls: on one group, through the
// mask as the calls above; a processor the system lacks is refused.
TEST(Affinity, OwnProcessorsSetAndReadBackAsSets) {
  const CpuSet system = GetSystemProcessors();
  ASSERT_FALSE(system.Empty());
  EXPECT_EQ(system.Low32(), GetCPUMask() & system.Low32());
  const int self = static_cast<int>(GetCurrentProcessId());
  CpuSet own;
  ASSERT_TRUE(GetProcessProcessors(GetCurrentProcessId(), &own));
  ASSERT_TRUE(system.Contains(own)) << FormatCpuSet(own) << " of " << FormatCpuSet(system);
  CpuSet one;
  one.Add(system.Lowest());
  EXPECT_EQ(TrySetProcessProcessors(self, one), 0u);
  CpuSet read;
  EXPECT_TRUE(GetProcessProcessors(GetCurrentProcessId(), &read));
  EXPECT_EQ(FormatCpuSet(read), FormatCpuSet(one));
  CpuSet absent = one;
  absent.Add(system.Highest() + 1);
  EXPECT_EQ(TrySetProcessProcessors(self, absent), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(TrySetProcessProcessors(self, CpuSet()), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(GetProcessProcessors(GetCurrentProcessId(), &read));
  EXPECT_EQ(FormatCpuSet(read), FormatCpuSet(one));
  EXPECT_EQ(TrySetProcessProcessors(self, own), 0u);
  EXPECT_TRUE(GetProcessProcessors(GetCurrentProcessId(), &read));
  EXPECT_EQ(FormatCpuSet(read), FormatCpuSet(own));
}

TEST(Thread1, StopEndsTheWaitAtOnce) {
  DWORD saved = Thread1Interval;
  Thread1Interval = 10000;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Thread1, nullptr, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 50), static_cast<DWORD>(WAIT_TIMEOUT));  // passes and waits, does not return
  StopThread1(thread);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  CloseHandle(thread);

  // A second thread after a stop runs again: the request does not linger.
  thread = CreateThread(nullptr, 0, Thread1, nullptr, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  StopThread1(thread);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  CloseHandle(thread);
  Thread1Interval = saved;
}

}  // namespace
