// What the pass benchmarks share: live processes to walk (at least 1000
// started here, ended at exit; QV_BENCH_IDLE sets how many idle ones,
// QV_BENCH_THREADS their threads), the rules put in place, the floor of a
// bare walk, and the statistics of their repetitions.
#pragma once

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/linux_kernel/start.h"
#include "platform/win.h"
#include "rules/container.h"
#include "tests/support/process.h"

namespace bench {

const int kInstances = 10;

inline int EnvCount(const char* name, int otherwise) {
  const char* v = getenv(name);
  int n = v ? atoi(v) : 0;
  return n > 0 ? n : otherwise;
}
inline int IdleCount() { return EnvCount("QV_BENCH_IDLE", 1000); }
// Threads of each idle process (QV_BENCH_THREADS), 1 unless set.
inline int IdleThreads() { return EnvCount("QV_BENCH_THREADS", 1); }

// The idle processes, and kInstances of a target of 8 threads at
// folder + targetTail.
struct World {
  std::string dir, target;
  std::string idlePath;  // as the system reports it
  std::vector<qvtest::Child> children;
  World(const char* folder, const char* targetTail) {
    qv::StartKernelSide();  // as the program does before WinMain
    dir = qvtest::MakeTempDir(folder);
    target = dir + targetTail;
    qvtest::CopyExecutable(qvtest::SleeperPath(), target);
    const int idle = IdleCount();
    const std::string threads = std::to_string(IdleThreads());
    for (int i = 0; i < idle; ++i) children.emplace_back(qvtest::SleeperPath(), std::vector<std::string>{threads});
    for (int i = 0; i < kInstances; ++i) children.emplace_back(target, std::vector<std::string>{"8"});
    for (const qvtest::Child& c : children)
      if (c.pid() <= 0) fprintf(stderr, "a process did not start\n");
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(children[0].pid()));
    ssize_t n = readlink(link, path, sizeof path);
    if (n > 0) idlePath.assign(path, static_cast<size_t>(n));
  }
  ~World() {
    children.clear();
    qvtest::RemoveTree(dir);
  }
};

// For the passes, whose callbacks are the program's own: a count outside the
// timing, taken right after each pass.
inline long ProcessCount() {
  static std::vector<DWORD> ids(1 << 16);
  HMODULE psapi = LoadLibraryA("PSAPI.DLL");
  typedef BOOL (*EnumProcessesFn)(DWORD*, DWORD, DWORD*);
  auto enumProcesses =
      reinterpret_cast<EnumProcessesFn>(reinterpret_cast<void (*)(void)>(GetProcAddress(psapi, "EnumProcesses")));
  DWORD returned = 0;
  enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * 4), &returned);
  FreeLibrary(psapi);
  return returned / 4;
}

// The rules become exactly these names, each of that mask.
inline void SetRuleNames(const std::vector<std::string>& names, DWORD mask) {
  std::lock_guard<std::mutex> hold(containerLock);
  while (container.GetCount() > 0) container.Del(0);
  for (const std::string& name : names) {
    ENTRY e;
    memset(&e, 0, sizeof e);
    snprintf(e.name, sizeof e.name, "%s", name.c_str());
    FoldAsciiInPlace(e.name);
    e.mask = mask;
    container.Add(&e, sizeof e);
  }
}

// A mask that the idle processes and the target do not start with, when
// there is more than one processor.
inline DWORD RuledMask() {
  uint32_t online = qvtest::OnlineMask();
  if (__builtin_popcount(online) > 1) online &= ~(1u << __builtin_ctz(online));
  return online;
}

// The floor: a bare readdir of /proc and one readlink of exe per process,
// each counted in *visited.
inline void FloorOnce(long* visited) {
  DIR* proc = opendir("/proc");
  char link[300], path[4096];
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    snprintf(link, sizeof link, "/proc/%s/exe", e->d_name);
    benchmark::DoNotOptimize(readlink(link, path, sizeof path));
    ++*visited;
  }
  closedir(proc);
}

inline double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
inline double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace bench
