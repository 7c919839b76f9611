// Enforcement passes with 100 pattern rules beside the same passes with 100
// exact rules, over the same live processes (at least 1000 started here,
// QV_BENCH_IDLE sets how many), and the floor: a bare readdir of /proc and one
// readlink of exe per process. Each iteration takes every kind in turn, in a
// shuffled order; each kind is put in place with one pass first (the pass
// after a change of the rules, which works out the patterns' matches: timed
// too, as "first"), then its timed pass, which should only look matches up.
// Kinds: one rule of the hundred matches 10 instances of 8 threads
// ("few"); or one matches every idle process ("most"); masks already right.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/linux_kernel/start.h"
#include "platform/win.h"
#include "process/enforce.h"
#include "rules/container.h"
#include "tests/support/process.h"

namespace {

const int kInstances = 10;
const int kRules = 100;

int IdleCount() {
  const char* v = getenv("QV_BENCH_IDLE");
  int n = v ? atoi(v) : 0;
  return n > 0 ? n : 1000;
}

struct World {
  std::string dir, target;
  std::string idlePath;  // as the system reports it
  std::vector<qvtest::Child> children;
  World() {
    qv::StartKernelSide();
    dir = qvtest::MakeTempDir("qvPatternBench");
    target = dir + "/Bench Target/v1.2/QvBench.Bin";
    qvtest::CopyExecutable(qvtest::SleeperPath(), target);
    for (int i = 0; i < IdleCount(); ++i) children.emplace_back(qvtest::SleeperPath(), std::vector<std::string>{"1"});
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

World& TheWorld() {
  static World world;
  return world;
}

long ProcessCount() {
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

void SetRuleNames(const std::vector<std::string>& names, DWORD mask) {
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

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// 99 rules that match nothing, then the one that matches. The exact ones are
// as long as the idle processes' path and in its folder; the patterns start
// as the idle processes' and the target's paths do, so that their literal
// part does not turn the paths away before the matching proper.
std::vector<std::string> ExactRules(const std::string& matching) {
  const std::string& live = TheWorld().idlePath;
  std::vector<std::string> names;
  for (int i = 0; static_cast<int>(names.size()) < kRules - 1; ++i) {
    std::string name = live.substr(0, live.size() - 2);
    name += static_cast<char>('0' + i / 10 % 10);
    name += static_cast<char>('0' + i % 10);
    if (name != live) names.push_back(name);
  }
  names.push_back(matching);
  return names;
}

std::vector<std::string> PatternRules(const std::string& matching) {
  const World& world = TheWorld();
  const std::string idle = FolderOf(world.idlePath), target = FolderOf(FolderOf(world.target));
  std::vector<std::string> names;
  for (int i = 0; static_cast<int>(names.size()) < kRules - 1; ++i) {
    char tail[64];
    switch (i % 3) {
      case 0:
        snprintf(tail, sizeof tail, "/*-%02d", i);
        names.push_back(idle + tail);
        break;
      case 1:
        snprintf(tail, sizeof tail, "/v%d.*/*.bin", i);
        names.push_back(target + tail);
        break;
      default:
        snprintf(tail, sizeof tail, "/**/tool%02d?", i);
        names.push_back(idle.substr(0, idle.find('/', 1)) + tail);
        break;
    }
  }
  names.push_back(matching);
  return names;
}

DWORD RuledMask() {
  uint32_t online = qvtest::OnlineMask();
  if (__builtin_popcount(online) > 1) online &= ~(1u << __builtin_ctz(online));
  return online;
}

void FloorOnce(long* visited) {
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

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_PatternsBesideExact(benchmark::State& state) {
  World& world = TheWorld();
  const std::string idleFolder = FolderOf(world.idlePath);
  const std::string targetPattern = FolderOf(FolderOf(world.target)) + "/v*/*.bin";
  const std::string idlePattern = idleFolder + "/*";
  enum { kFloor, kExactFew, kPatternFew, kExactMost, kPatternMost, kKinds };
  const DWORD ruled = RuledMask();
  struct Kind {
    std::vector<std::string> rules;
  } kinds[kKinds] = {{{}},
                     {ExactRules(world.target)},
                     {PatternRules(targetPattern)},
                     {ExactRules(world.idlePath)},
                     {PatternRules(idlePattern)}};
  // Masks already right for every kind: each rule that matches, once.
  for (int kind = kExactFew; kind < kKinds; ++kind) {
    SetRuleNames(kinds[kind].rules, ruled);
    EnforcementPass();
  }
  double seconds[kKinds] = {}, first[kKinds] = {};
  long procs[kKinds] = {};
  int held[kKinds] = {};  // the instances held by the last pass: the same for a kind's exact and pattern rules
  int order[kKinds];
  for (int k = 0; k < kKinds; ++k) order[k] = k;
  std::mt19937 shuffle(20270103);
  for (auto _ : state) {
    double total = 0;
    std::shuffle(order, order + kKinds, shuffle);
    for (int k = 0; k < kKinds; ++k) {
      const int kind = order[k];
      long visited = 0;
      if (kind == kFloor) {
        auto start = std::chrono::steady_clock::now();
        FloorOnce(&visited);
        double took = Seconds(start);
        seconds[kind] += took;
        total += took;
        procs[kind] += visited;
        continue;
      }
      SetRuleNames(kinds[kind].rules, ruled);
      auto start = std::chrono::steady_clock::now();
      EnforcementPass();
      first[kind] += Seconds(start);
      start = std::chrono::steady_clock::now();
      EnforcementPass();
      double took = Seconds(start);
      seconds[kind] += took;
      total += took;
      held[kind] = PassHeld();
      procs[kind] += ProcessCount();
    }
    state.SetIterationTime(total);
  }
  SetRuleNames({}, 1);
  auto us = [&](const double* s, int kind) { return s[kind] * 1e6 / static_cast<double>(procs[kind]); };
  state.counters["procs"] = static_cast<double>(procs[kFloor]) / static_cast<double>(state.iterations());
  state.counters["floor_us"] = us(seconds, kFloor);
  state.counters["exact_few_us"] = us(seconds, kExactFew);
  state.counters["pattern_few_us"] = us(seconds, kPatternFew);
  state.counters["few:pattern/exact"] = us(seconds, kPatternFew) / us(seconds, kExactFew);
  state.counters["most:pattern/exact"] = us(seconds, kPatternMost) / us(seconds, kExactMost);
  state.counters["few_held"] = held[kExactFew];
  state.counters["few_held_by_pattern"] = held[kPatternFew];
  state.counters["most_held"] = held[kExactMost];
  state.counters["most_held_by_pattern"] = held[kPatternMost];
  state.counters["few:exact/floor"] = us(seconds, kExactFew) / us(seconds, kFloor);
  // The pass right after the rules changed, which works the matches out.
  state.counters["first:few:pattern/exact"] = us(first, kPatternFew) / us(first, kExactFew);
  state.counters["first:most:pattern/exact"] = us(first, kPatternMost) / us(first, kExactMost);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_PatternsBesideExact)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(7)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
