// The process walks against real processes, and against stand-ins of
// "PSAPI.DLL" where the real module cannot show a case (a block filled to the
// byte, a failing entry point, more than 1024 modules).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/win.h"
#include "process/enum.h"
#include "tests/support/process.h"

namespace {

using qvtest::Child;

typedef BOOL (*EnumProcessesFn)(DWORD*, DWORD, DWORD*);
typedef BOOL (*EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, DWORD*);
typedef DWORD (*ModuleTextFn)(HANDLE, HMODULE, LPSTR, DWORD);

template <class F>
F As(FARPROC p) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(p));
}

// The real entry points, for stand-ins that change only one of them.
struct Real {
  EnumProcessesFn enumProcesses;
  EnumProcessModulesFn enumModules;
  ModuleTextFn fileName;
  ModuleTextFn baseName;
};
Real TheReal() {
  static Real real = [] {
    HMODULE lib = LoadLibraryA("PSAPI.DLL");
    Real r{As<EnumProcessesFn>(GetProcAddress(lib, "EnumProcesses")),
           As<EnumProcessModulesFn>(GetProcAddress(lib, "EnumProcessModules")),
           As<ModuleTextFn>(GetProcAddress(lib, "GetModuleFileNameExA")),
           As<ModuleTextFn>(GetProcAddress(lib, "GetModuleBaseNameA"))};
    FreeLibrary(lib);
    return r;
  }();
  return real;
}

// Stand-in state: the ids it lists, what it was asked.
std::vector<DWORD> listed;
std::vector<DWORD> blockSizes;
int moduleRequests = 0;
bool failEnum = false;

BOOL StandInEnumProcesses(DWORD* ids, DWORD size, DWORD* returned) {
  blockSizes.push_back(size);
  if (failEnum) return FALSE;
  DWORD n = std::min<DWORD>(static_cast<DWORD>(listed.size()), size / 4);
  std::copy(listed.begin(), listed.begin() + n, ids);
  *returned = n * 4;
  return TRUE;
}
BOOL CountingEnumModules(HANDLE h, HMODULE* m, DWORD size, DWORD* needed) {
  ++moduleRequests;
  return TheReal().enumModules(h, m, size, needed);
}
BOOL RealFileName(HANDLE h, HMODULE m, LPSTR out, DWORD size) { return TheReal().fileName(h, m, out, size); }

class StandIn {
 public:
  explicit StandIn(std::vector<QvExport> exports) { QvStandInModule("PSAPI.DLL", exports.data(), exports.size()); }
  ~StandIn() { QvClearStandIn("PSAPI.DLL"); }
};

std::vector<QvExport> CountingPsapi() {
  TheReal();
  return {{"EnumProcesses", Export(StandInEnumProcesses)},
          {"EnumProcessModules", Export(CountingEnumModules)},
          {"GetModuleFileNameExA", Export(RealFileName)},
          {"GetModuleBaseNameA", Export(TheReal().baseName)}};
}

class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    listed.clear();
    blockSizes.clear();
    moduleRequests = 0;
    failEnum = false;
    visits.clear();
  }
  void TearDown() override { EXPECT_EQ(QvModuleRefCount("PSAPI.DLL"), 0) << "every walk releases the library"; }

  static int Record(DWORD pid, WORD, const char* path, LONG) {
    visits.emplace_back(pid, path);
    return 1;
  }
  static std::vector<std::pair<DWORD, std::string>> visits;
};
std::vector<std::pair<DWORD, std::string>> Walk::visits;

std::string PathOf(const std::vector<std::pair<DWORD, std::string>>& v, DWORD pid) {
  for (const auto& p : v)
    if (p.first == pid) return p.second;
  return "<not visited>";
}

TEST_F(Walk, EveryInstanceNamedByItsFullPathInTheSystemsCase) {
  std::string dir = qvtest::MakeTempDir("qvWalk");
  std::string a = dir + "/Mixed Case/QvTarget.Bin", b = dir + "/other/QVTARGET.bin";
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), a));
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), b));
  Child a1(a, {"2"}), a2(a, {"2"}), b1(b, {"1"});
  ASSERT_TRUE(a1.pid() > 0 && a2.pid() > 0 && b1.pid() > 0);
  ASSERT_EQ(EnumProcs(Record, 0), 1);
  EXPECT_EQ(PathOf(visits, a1.pid()), a);
  EXPECT_EQ(PathOf(visits, a2.pid()), a);
  EXPECT_EQ(PathOf(visits, b1.pid()), b);
  char own[4096];
  ssize_t n = readlink("/proc/self/exe", own, sizeof own);
  ASSERT_GT(n, 0);
  EXPECT_EQ(PathOf(visits, getpid()), std::string(own, static_cast<size_t>(n)));
  // Nameless processes are visited too.
  if (access("/proc/2", F_OK) == 0) {
    EXPECT_EQ(PathOf(visits, 2), "") << "a kernel thread";
  }
  a1.End();
  a2.End();
  b1.End();
  qvtest::RemoveTree(dir);
}

// A rule holds 259 bytes; a longer path cut to that would name another program.
TEST_F(Walk, PathLongerThanARuleHoldsIsNoName) {
  std::string dir = qvtest::MakeTempDir("qvLong");
  std::string longest = qvtest::FolderOfLength(dir, 250) + "/QvTarget";
  std::string longer = longest + std::string(41, 'x');
  ASSERT_EQ(longest.size(), 259u);
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), longest));
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), longer));
  Child fits(longest, {"1"}), over(longer, {"1"});
  ASSERT_TRUE(fits.pid() > 0 && over.pid() > 0);
  ASSERT_EQ(EnumProcs(Record, 0), 1);
  EXPECT_EQ(PathOf(visits, fits.pid()), longest);
  EXPECT_EQ(PathOf(visits, over.pid()), "");
  fits.End();
  over.End();
  qvtest::RemoveTree(dir);
}

// A child that has ended and is not reaped. Waited for as waitable, not by
// its state or its exe link: a fork of a program with threads of its own (as
// under a sanitizer) keeps a thread, and so a name, a little past its leader.
pid_t ForkZombie() {
  pid_t zombie = fork();
  if (zombie == 0) _exit(0);
  siginfo_t info{};
  if (zombie > 0 && waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT) != 0) return -1;
  return zombie;
}

TEST_F(Walk, UnnamedAndVanishedProcessesReachTheCallbackWithAnEmptyPath) {
  std::ifstream in("/proc/sys/kernel/pid_max");
  DWORD never = 0;
  in >> never;
  ++never;
  pid_t zombie = ForkZombie();
  ASSERT_GT(zombie, 0);
  listed = {never, static_cast<DWORD>(zombie), static_cast<DWORD>(getpid())};
  {
    StandIn psapi(CountingPsapi());
    ASSERT_EQ(EnumProcs(Record, 0), 1);
  }
  ASSERT_EQ(visits.size(), 3u);
  EXPECT_EQ(visits[0], std::make_pair(never, std::string()));
  EXPECT_EQ(visits[1], std::make_pair(static_cast<DWORD>(zombie), std::string()));
  EXPECT_NE(visits[2].second, "");
  waitpid(zombie, nullptr, 0);
}

TEST_F(Walk, IdListFetchedAgainWheneverTheBlockComesBackFull) {
  const std::map<size_t, std::vector<DWORD>> cases = {
      {0, {1024}},         {255, {1024}},       {256, {1024, 2048}},
      {257, {1024, 2048}}, {511, {1024, 2048}}, {512, {1024, 2048, 4096}},
  };
  StandIn psapi(CountingPsapi());
  for (const auto& c : cases) {
    listed.assign(c.first, static_cast<DWORD>(getpid()));
    blockSizes.clear();
    visits.clear();
    EXPECT_EQ(EnumProcs(Record, 0), 1) << c.first << " ids";
    EXPECT_EQ(blockSizes, c.second) << c.first << " ids";
    EXPECT_EQ(visits.size(), c.first);
    blockSizes.clear();
    char name[] = "no such name";
    EXPECT_EQ(FindProcess(name), 0u);
    EXPECT_EQ(blockSizes, c.second) << "FindProcess, " << c.first << " ids";
  }
}

int StopAtFirst(DWORD, WORD, const char*, LONG) { return 0; }

TEST_F(Walk, CallbackStopOpensNoFurtherProcess) {
  listed.assign(10, static_cast<DWORD>(getpid()));
  StandIn psapi(CountingPsapi());
  EXPECT_EQ(EnumProcs(StopAtFirst, 0), 0);
  EXPECT_EQ(moduleRequests, 1);
}

TEST_F(Walk, NothingIsVisitedWithoutTheLibraryOrAnEntryPoint) {
  QvSetModuleAbsent("PSAPI.DLL", true);
  EXPECT_EQ(EnumProcs(Record, 0), 0);
  EXPECT_EQ(EnumModules(
                getpid(), [](HMODULE, const char*, LONG) { return 1; }, 0),
            0);
  char name[] = "qv";
  EXPECT_EQ(FindProcess(name), 0u);
  EXPECT_STREQ(name, "QV");
  QvSetModuleAbsent("PSAPI.DLL", false);
  EXPECT_TRUE(visits.empty());

  // Without GetModuleFileNameExA the walk fails, while FindProcess, which
  // does not use it, still finds this process.
  std::vector<QvExport> exports = CountingPsapi();
  exports.erase(exports.begin() + 2);
  char own[260];
  ssize_t n = readlink("/proc/self/exe", own, sizeof own - 1);
  ASSERT_GT(n, 0);
  own[n] = '\0';
  std::string file = strrchr(own, '/') + 1;
  listed = {static_cast<DWORD>(getpid())};
  {
    StandIn psapi(exports);
    EXPECT_EQ(EnumProcs(Record, 0), 0);
    EXPECT_TRUE(visits.empty());
    std::vector<char> lower(file.begin(), file.end());
    lower.push_back('\0');
    EXPECT_EQ(FindProcess(lower.data()), static_cast<DWORD>(getpid()));
  }
  {
    failEnum = true;
    StandIn psapi(CountingPsapi());
    EXPECT_EQ(EnumProcs(Record, 0), 0);
    EXPECT_TRUE(visits.empty());
  }
}

std::vector<std::string> modulePaths;
int RecordModule(HMODULE, const char* path, LONG) {
  modulePaths.push_back(path);
  return 1;
}

DWORD ModuleNeeded = 0;
BOOL ManyModules(HANDLE, HMODULE* m, DWORD size, DWORD* needed) {
  for (DWORD i = 0; i < size / sizeof(HMODULE) && i < ModuleNeeded; ++i)
    m[i] = reinterpret_cast<HMODULE>(uintptr_t{0x10000} * (i + 1));
  *needed = ModuleNeeded * sizeof(HMODULE);
  return TRUE;
}
DWORD NameAllButThird(HANDLE, HMODULE m, LPSTR out, DWORD) {
  if (m == reinterpret_cast<HMODULE>(uintptr_t{0x30000})) return 0;
  strcpy(out, "/lib/m.so");
  return 9;
}

TEST_F(Walk, EnumModulesVisitsAtMost1024AndSkipsUnnamedModules) {
  ModuleNeeded = 2000;
  {
    StandIn psapi({{"EnumProcessModules", Export(ManyModules)}, {"GetModuleFileNameExA", Export(NameAllButThird)}});
    modulePaths.clear();
    EXPECT_NE(EnumModules(getpid(), RecordModule, 0), 0);
    EXPECT_EQ(modulePaths.size(), 1023u);
  }
  // A process whose module list cannot be read (a zombie has none): no
  // callback, and the walk still counts as complete.
  pid_t zombie = ForkZombie();
  ASSERT_GT(zombie, 0);
  modulePaths.clear();
  EXPECT_NE(EnumModules(zombie, RecordModule, 0), 0);
  EXPECT_TRUE(modulePaths.empty());
  waitpid(zombie, nullptr, 0);
  EXPECT_EQ(EnumModules(zombie, RecordModule, 0), 0) << "reaped: cannot be opened";
}

TEST_F(Walk, FindProcessIgnoresTheCaseOfAToZOnly) {
  std::string dir = qvtest::MakeTempDir("qvFind");
  // The names hold this process's id: the same test of another build may
  // run beside this one, with helpers of its own under the same names.
  const std::string id = std::to_string(getpid());
  std::string plain = dir + "/QvFindMe" + id + ".Bin", accented = dir + "/Caf\xc3\xa9Qv" + id;
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), plain));
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), accented));
  Child p(plain, {"1"}), q(accented, {"1"});
  ASSERT_TRUE(p.pid() > 0 && q.pid() > 0);
  struct Case {
    std::string name;
    DWORD pid;
    std::string after;
  } cases[] = {
      {"qvfindme" + id + ".bin", static_cast<DWORD>(p.pid()), "QVFINDME" + id + ".BIN"},
      {"QVFINDME" + id + ".BIN", static_cast<DWORD>(p.pid()), "QVFINDME" + id + ".BIN"},
      {"qvFindMe" + id, 0, "QVFINDME" + id},  // no extension: no match
      {"caf\xc3\xa9qv" + id, static_cast<DWORD>(q.pid()), "CAF\xc3\xa9QV" + id},
      {"CAF\xc3\x89QV" + id, 0, "CAF\xc3\x89QV" + id},  // É is not é to a-z folding
  };
  for (const Case& c : cases) {
    std::vector<char> name(c.name.begin(), c.name.end());
    name.push_back('\0');
    EXPECT_EQ(FindProcess(name.data()), c.pid) << c.name;
    EXPECT_STREQ(name.data(), c.after.c_str());
  }
  p.End();
  q.End();
  qvtest::RemoveTree(dir);
}

TEST_F(Walk, FindProcessWithTheEmptyNameFindsTheFirstNamelessProcess) {
  // The first listed process whose file name cannot be read: the kernel's
  // threads come early in /proc and keep their ids.
  std::vector<DWORD> ids(1 << 16);
  DWORD returned = 0;
  ASSERT_TRUE(TheReal().enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * 4), &returned));
  ids.resize(returned / 4);
  DWORD expected = 0;
  for (DWORD id : ids) {
    char exe[64];
    if (readlink(("/proc/" + std::to_string(id) + "/exe").c_str(), exe, sizeof exe) < 0) {
      expected = id;
      break;
    }
  }
  if (expected == 0) GTEST_SKIP() << "every process here has a readable executable";
  char empty[1] = "";
  EXPECT_EQ(FindProcess(empty), expected);
}

}  // namespace

namespace {

int listings = 0;
BOOL CountingRealEnumProcesses(DWORD* ids, DWORD size, DWORD* returned) {
  ++listings;
  return TheReal().enumProcesses(ids, size, returned);
}

std::vector<DWORD> ThreadsOf(DWORD pid) {
  std::vector<DWORD> tids;
  DIR* d = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (!d) return tids;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') tids.push_back(static_cast<DWORD>(atol(e->d_name)));
  closedir(d);
  return tids;
}

}  // namespace

// The look names what started since the one before: from the system's id
// allocator while few ids went by, with no listing of every process, else
// from a listing. A thread is never taken for a process, and a new process
// is named once more at the next look, in case it had only been forked.
TEST_F(Walk, LookNamesEachNewProcessWithOrWithoutAListing) {
  qvtest::AllocatorHold cursor(false);  // its oracle is the allocator's cursor
  TheReal();
  StandIn counting({{"EnumProcesses", Export(CountingRealEnumProcesses)},
                    {"EnumProcessModules", Export(TheReal().enumModules)},
                    {"GetModuleFileNameExA", Export(RealFileName)},
                    {"GetModuleBaseNameA", Export(TheReal().baseName)}});
  char real[PATH_MAX];
  ASSERT_NE(realpath(qvtest::SleeperPath(), real), nullptr);
  struct Case {
    const char* what;
    int burst;    // threads started between the two looks, besides the new process
    bool listed;  // the look lists every process
  } cases[] = {{"few ids went by", 0, false}, {"more ids went by than are asked one at a time", 4200, true}};
  NewProcessLook look;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Another program's burst of starts may fall between the looks: tried again then.
    for (int tries = 0; tries < 3; ++tries) {
      ASSERT_TRUE(look.Prime());
      listings = 0;
      Child burst;
      if (c.burst) burst = Child(qvtest::SleeperPath(), {std::to_string(c.burst)});
      Child fresh(qvtest::SleeperPath(), {"5"});
      ASSERT_GT(fresh.pid(), 0);
      visits.clear();
      ASSERT_EQ(look.Look(Record, 0), 1);
      if ((listings > 0) != c.listed && tries < 2) continue;
      EXPECT_EQ(listings > 0, c.listed);
      EXPECT_EQ(PathOf(visits, fresh.pid()), real);
      for (DWORD tid : ThreadsOf(fresh.pid())) {
        if (tid == static_cast<DWORD>(fresh.pid())) continue;
        EXPECT_EQ(PathOf(visits, tid), "<not visited>") << "thread " << tid;
      }
      visits.clear();
      ASSERT_EQ(look.Look(Record, 0), 1);
      EXPECT_EQ(PathOf(visits, fresh.pid()), real) << "named again at the next look";
      visits.clear();
      ASSERT_EQ(look.Look(Record, 0), 1);
      EXPECT_EQ(PathOf(visits, fresh.pid()), "<not visited>") << "named a third time";
      break;
    }
  }
}
