// Enforcement passes over at least 1000 live processes (started here, ended
// at exit; QV_BENCH_IDLE sets how many idle ones, QV_BENCH_THREADS their
// threads), beside the floor: a bare
// readdir of /proc and one readlink of exe per process. BM_SideBySide takes
// the floor and every kind of pass in turn, in a shuffled order, within each
// iteration, which keeps the noise of a shared machine out of the ratios, and
// reports each ratio's min, median and max over its repetitions. The kinds: rules that match
// nothing (1 and 100 of a length no live path has; 1 and 100 as long as the
// idle processes' path and in its folder), one rule that matches the idle
// processes, and one that matches 10 instances of 8 threads, both with their
// masks already right. Then the walks alone and the apply walk of a Save.
// QV_BENCH_REPORT=1 runs the passes as --headless does, keeping the account
// of what they did for someone who listens.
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

#include "cli/metrics.h"
#include "platform/ascii.h"
#include "platform/linux_kernel/start.h"
#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "process/status.h"
#include "process/topology.h"
#include "rules/at_rule.h"
#include "rules/container.h"
#include "rules/whole_file.h"
#include "bench/bench_world.h"
#include "tests/support/process.h"

namespace {

using bench::IdleCount;
using bench::kInstances;
using bench::Max;
using bench::Min;
using bench::ProcessCount;
using bench::RuledMask;
using bench::SetRuleNames;

struct World : bench::World {
  World() : bench::World("qvBench", "/Bench Target/QvBench.Bin") {}
};

World& TheWorld() {
  static World world;
  return world;
}

// Processes seen by the timed loop; other work on the machine starts and ends
// processes too, so each benchmark counts what it really walked.
long visited = 0;

void PerProcess(benchmark::State& state) {
  state.counters["procs"] = benchmark::Counter(static_cast<double>(visited), benchmark::Counter::kAvgIterations);
  state.counters["per_proc"] =
      benchmark::Counter(static_cast<double>(visited), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  visited = 0;
}

int Count(DWORD, WORD, const char* path, LONG) {
  benchmark::DoNotOptimize(path);
  ++visited;
  return 1;
}

// Rules of a length that no live path has.
std::vector<std::string> OddRules(int count) {
  std::vector<std::string> names;
  char name[64];
  for (int i = 0; i < count; ++i) {
    snprintf(name, sizeof name, "/opt/vendor%02d/bin/application%02d", i, i);
    names.push_back(name);
  }
  return names;
}

// Rules as long as the idle processes' path, in its folder, matching none:
// its last two bytes replaced by digits.
std::vector<std::string> LiveRules(int count) {
  const std::string& live = TheWorld().idlePath;
  std::vector<std::string> names;
  for (int i = 0; live.size() > 2 && static_cast<int>(names.size()) < count && i < 1000; ++i) {
    std::string name = live.substr(0, live.size() - 2);
    name += static_cast<char>('0' + i / 10 % 10);
    name += static_cast<char>('0' + i % 10);
    if (name != live) names.push_back(name);
  }
  return names;
}

void SetRules(int count) { SetRuleNames(OddRules(count), 1); }

void BM_Floor(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) {
    DIR* proc = opendir("/proc");
    char link[300], path[4096];
    while (dirent* e = readdir(proc)) {
      if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
      snprintf(link, sizeof link, "/proc/%s/exe", e->d_name);
      benchmark::DoNotOptimize(readlink(link, path, sizeof path));
      ++visited;
    }
    closedir(proc);
  }
  PerProcess(state);
}

// The walk alone, with a callback that does nothing.
void BM_Walk(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) benchmark::DoNotOptimize(EnumProcs(Count, 0));
  PerProcess(state);
}

void BM_Pass(benchmark::State& state) {
  TheWorld();
  SetRules(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(EnforcementPass());
    state.PauseTiming();
    visited += ProcessCount();
    state.ResumeTiming();
  }
  PerProcess(state);
  SetRules(0);
}

// The rule lookups of a pass alone, over the paths of the live processes.
std::vector<std::string> livePaths;
int KeepPath(DWORD, WORD, const char* path, LONG) {
  if (path[0]) livePaths.push_back(path);
  return 1;
}

void BM_Lookups(benchmark::State& state) {
  TheWorld();
  livePaths.clear();
  EnumProcs(KeepPath, 0);
  SetRules(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& p : livePaths) {
      std::lock_guard<std::mutex> hold(containerLock);
      benchmark::DoNotOptimize(container.Find(p.c_str()));
    }
    visited += static_cast<long>(livePaths.size());
  }
  PerProcess(state);
  SetRules(0);
}

void BM_ApplyWalk(benchmark::State& state) {
  World& world = TheWorld();
  std::string lower = FoldedAscii(world.target);
  strcpy(fname, lower.c_str());
  uint32_t online = qvtest::OnlineMask();
  uint32_t masks[2] = {online, online};
  if (__builtin_popcount(online) > 1) masks[1] = online & ~(1u << __builtin_ctz(online));
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(masks[i++ & 1])));
    state.PauseTiming();
    visited += ProcessCount();
    state.ResumeTiming();
  }
  PerProcess(state);
  fname[0] = '\0';
}

// Every kind of walk taken in turn within each iteration, so that every one
// of them meets the same load from the rest of the machine; the ratios are of
// their total times per process. The order is shuffled each time: in a fixed
// round each kind always follows the same one, and what a walk leaves in the
// caches was charged to the next.
void FloorOnce() { bench::FloorOnce(&visited); }

// The share of the processes that a rule for path matches.
double Share(const std::string& path) {
  livePaths.clear();
  EnumProcs(KeepPath, 0);
  long same = std::count(livePaths.begin(), livePaths.end(), path);
  return static_cast<double>(same) / static_cast<double>(ProcessCount());
}

void BM_SideBySide(benchmark::State& state) {
  World& world = TheWorld();
  if (getenv("QV_BENCH_REPORT")) Thread1Report = [](const std::string&) {};
  enum { kFloor, kPass0, kPass1, kPass100, kLive1, kLive100, kMost, kFew, kKinds };
  const DWORD ruled = RuledMask();
  struct Kind {
    std::vector<std::string> rules;
    DWORD mask;
  } kinds[kKinds] = {{{}, 1},
                     {{}, 1},
                     {OddRules(1), 1},
                     {OddRules(100), 1},
                     {LiveRules(1), 1},
                     {LiveRules(100), 1},
                     {{world.idlePath}, ruled},
                     {{world.target}, ruled}};
  // Masks already right: one untimed pass of each rule that matches.
  for (int kind : {kMost, kFew}) {
    SetRuleNames(kinds[kind].rules, kinds[kind].mask);
    EnforcementPass();
  }
  double seconds[kKinds] = {};
  long procs[kKinds] = {};
  int order[kKinds];
  for (int k = 0; k < kKinds; ++k) order[k] = k;
  std::mt19937 shuffle(20261221);
  for (auto _ : state) {
    double total = 0;
    std::shuffle(order, order + kKinds, shuffle);
    for (int k = 0; k < kKinds; ++k) {
      int kind = order[k];
      SetRuleNames(kinds[kind].rules, kinds[kind].mask);
      visited = 0;
      auto start = std::chrono::steady_clock::now();
      if (kind == kFloor) FloorOnce();
      else EnforcementPass();
      double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds[kind] += took;
      total += took;
      procs[kind] += kind == kFloor ? visited : ProcessCount();
    }
    state.SetIterationTime(total);
  }
  SetRules(0);
  visited = 0;
  auto us = [&](int kind) { return seconds[kind] * 1e6 / static_cast<double>(procs[kind]); };
  state.counters["procs"] = static_cast<double>(procs[kFloor]) / static_cast<double>(state.iterations());
  state.counters["most_share"] = Share(world.idlePath);
  state.counters["floor_us"] = us(kFloor);
  state.counters["pass0_us"] = us(kPass0);
  state.counters["pass1_us"] = us(kPass1);
  state.counters["most_us"] = us(kMost);
  state.counters["pass1/floor"] = us(kPass1) / us(kFloor);
  state.counters["pass100/pass1"] = us(kPass100) / us(kPass1);
  state.counters["live100/live1"] = us(kLive100) / us(kLive1);
  state.counters["most/floor"] = us(kMost) / us(kFloor);
  state.counters["few/floor"] = us(kFew) / us(kFloor);
}

// Rules of an "@" text beside mask rules, over the same processes: a mask
// of processors 0 to 31, a wide list naming processors above 63 (64-71 and
// 4000-4007, none of them here, so that it gives what the mask gives), and
// a set word, each giving the same processors here; for most processes
// (the idle ones) and for a few (10 instances of 8 threads). Each kind's
// rules are loaded, a pass run untimed (where an "@" rule is resolved, as at
// any load), then one pass timed: what a pass costs while the rules and the
// processors stay. The load's pass is timed apart, for its own ratio.
void BM_WideSideBySide(benchmark::State& state) {
  World& world = TheWorld();
  if (getenv("QV_BENCH_REPORT")) Thread1Report = [](const std::string&) {};
  // The set word's processors on this machine, which the others then name.
  const char* word = "one-per-core";
  Topology map;
  DWORD error = 0;
  CpuSet given;
  std::string why;
  if (!ReadTopology(&map, &error) || !NamedSet(map, word, &given, &why)) {
    state.SkipWithError("no processor map here");
    return;
  }
  given &= GetSystemProcessors();
  if (given.Empty() || given.Wide()) {
    state.SkipWithError("one-per-core gives no processors 0 to 31 here");
    return;
  }
  const std::string wide = FormatCpuSet(given) + ",64-71,4000-4007";
  enum { kFloor, kMaskMost, kWideMost, kNamedMost, kMaskFew, kWideFew, kNamedFew, kKinds };
  struct Kind {
    std::string path;
    std::string at;  // "" for the mask rule
  } kinds[kKinds] = {{"", ""},           {world.idlePath, ""}, {world.idlePath, wide}, {world.idlePath, word},
                     {world.target, ""}, {world.target, wide}, {world.target, word}};
  auto load = [&](const Kind& k) {
    std::lock_guard<std::mutex> hold(containerLock);
    while (container.GetCount() > 0) container.Del(0);
    if (k.path.empty()) return;
    ENTRY e;
    memset(&e, 0, sizeof e);
    snprintf(e.name, sizeof e.name, "%s", k.path.c_str());
    FoldAsciiInPlace(e.name);
    if (k.at.empty()) {
      e.mask = given.Low32();
      container.Add(&e, sizeof e);
    } else {
      AddAtRule(container, e.name, k.at);
    }
  };
  double seconds[kKinds] = {}, loaded[kKinds] = {};
  long procs[kKinds] = {};
  int order[kKinds];
  for (int k = 0; k < kKinds; ++k) order[k] = k;
  std::mt19937 shuffle(20270103);
  for (auto _ : state) {
    double total = 0;
    std::shuffle(order, order + kKinds, shuffle);
    for (int k = 0; k < kKinds; ++k) {
      const int kind = order[k];
      load(kinds[kind]);
      auto start = std::chrono::steady_clock::now();
      if (kind != kFloor) EnforcementPass();
      auto mid = std::chrono::steady_clock::now();
      visited = 0;
      if (kind == kFloor) FloorOnce();
      else EnforcementPass();
      auto end = std::chrono::steady_clock::now();
      const double took = std::chrono::duration<double>(end - mid).count();
      seconds[kind] += took;
      loaded[kind] += std::chrono::duration<double>(mid - start).count();
      total += took;
      procs[kind] += kind == kFloor ? visited : ProcessCount();
    }
    state.SetIterationTime(total);
  }
  SetRules(0);
  visited = 0;
  auto us = [&](int kind) { return seconds[kind] * 1e6 / static_cast<double>(procs[kind]); };
  auto loadUs = [&](int kind) { return loaded[kind] * 1e6 / static_cast<double>(procs[kind]); };
  state.counters["procs"] = static_cast<double>(procs[kFloor]) / static_cast<double>(state.iterations());
  state.counters["floor_us"] = us(kFloor);
  state.counters["mask_most_us"] = us(kMaskMost);
  state.counters["wide_most_us"] = us(kWideMost);
  state.counters["named_most_us"] = us(kNamedMost);
  state.counters["mask_most/floor"] = us(kMaskMost) / us(kFloor);
  state.counters["wide/mask_most"] = us(kWideMost) / us(kMaskMost);
  state.counters["named/mask_most"] = us(kNamedMost) / us(kMaskMost);
  state.counters["named/wide_most"] = us(kNamedMost) / us(kWideMost);
  state.counters["wide/mask_few"] = us(kWideFew) / us(kMaskFew);
  state.counters["named/mask_few"] = us(kNamedFew) / us(kMaskFew);
  state.counters["named/wide_few"] = us(kNamedFew) / us(kWideFew);
  // The pass right after a load, which resolves the set word once.
  state.counters["load_named/load_mask_few"] = loadUs(kNamedFew) / loadUs(kMaskFew);
}

// The look-up of a pass for each process, mask rules alone in the list:
// Find, beside Find and the look for an "@" rule's text where Find gives no
// mask (what each process without a rule now costs), over the live paths.
void BM_LookupsAt(benchmark::State& state) {
  TheWorld();
  livePaths.clear();
  EnumProcs(KeepPath, 0);
  SetRules(100);
  double seconds[2] = {};
  std::string text;
  for (auto _ : state) {
    double total = 0;
    for (int at = 0; at < 2; ++at) {
      auto start = std::chrono::steady_clock::now();
      for (const std::string& p : livePaths) {
        std::lock_guard<std::mutex> hold(containerLock);
        const DWORD mask = container.Find(p.c_str());
        benchmark::DoNotOptimize(mask);
        if (at && !mask) benchmark::DoNotOptimize(FindAtText(container, p.c_str(), &text));
      }
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds[at] += took;
      total += took;
    }
    state.SetIterationTime(total);
  }
  SetRules(0);
  const double looks = static_cast<double>(state.iterations()) * static_cast<double>(livePaths.size());
  state.counters["find_ns"] = seconds[0] * 1e9 / looks;
  state.counters["find_and_at_ns"] = seconds[1] * 1e9 / looks;
  state.counters["with_at/find"] = seconds[1] / seconds[0];
}

// One read of a process's processors, as the pass makes for each ruled
// process: the mask (one group, what a wide rule here is held by) beside the
// read across groups (what holds it on a machine of more than 64), side by
// side over the same live processes.
void BM_ReadProcessors(benchmark::State& state) {
  TheWorld();
  std::vector<DWORD> pids;
  for (const qvtest::Child& c : TheWorld().children) pids.push_back(static_cast<DWORD>(c.pid()));
  double seconds[2] = {};
  for (auto _ : state) {
    double total = 0;
    for (int wide = 0; wide < 2; ++wide) {
      auto start = std::chrono::steady_clock::now();
      CpuSet set;
      for (DWORD pid : pids) {
        if (wide) benchmark::DoNotOptimize(GetProcessProcessors(pid, &set));
        else benchmark::DoNotOptimize(GetProcessAffinity(pid));
      }
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds[wide] += took;
      total += took;
    }
    state.SetIterationTime(total);
  }
  const double reads = static_cast<double>(state.iterations()) * static_cast<double>(pids.size());
  state.counters["mask_us"] = seconds[0] * 1e6 / reads;
  state.counters["groups_us"] = seconds[1] * 1e6 / reads;
  state.counters["groups/mask"] = seconds[1] / seconds[0];
}

// --headless --metrics: a pass, and the same pass followed by what the
// metrics file adds (the status read, the text, the replace), side by side,
// with one rule already held: for most processes (0), for one (1).
void BM_PassMetrics(benchmark::State& state) {
  World& world = TheWorld();
  SetRuleNames({state.range(0) ? world.target : world.idlePath}, RuledMask());
  EnforcementPass();
  char folder[] = "/tmp/qv-bench-metrics-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string file = std::string(folder) + "/quorvane.prom";
  double seconds[2] = {};
  for (auto _ : state) {
    double total = 0;
    for (int with = 0; with < 2; ++with) {
      auto start = std::chrono::steady_clock::now();
      EnforcementPass();
      if (with) {
        std::vector<RuleStatus> rules;
        ReadStatus(&rules);
        PassFacts facts;
        facts.pinned = PassHeld();
        ReplaceWhole(file.c_str(), MetricsText(rules, facts), nullptr);
      }
      double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds[with] += took;
      total += took;
    }
    state.SetIterationTime(total);
  }
  unlink(file.c_str());
  rmdir(folder);
  SetRules(0);
  const double n = static_cast<double>(state.iterations());
  state.counters["pass_ms"] = seconds[0] * 1e3 / n;
  state.counters["with_metrics_ms"] = seconds[1] * 1e3 / n;
  state.counters["metrics/pass"] = seconds[1] / seconds[0];
}

BENCHMARK(BM_SideBySide)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(7)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WideSideBySide)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(7)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LookupsAt)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadProcessors)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PassMetrics)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_Pass)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_Lookups)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyWalk)->Unit(benchmark::kMillisecond)->MinTime(0.2);

}  // namespace

BENCHMARK_MAIN();
