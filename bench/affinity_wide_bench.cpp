// A pass's affinity work over ruled processes (QV_BENCH_RULED, 100 unless
// set, of 8 threads each, started here): for each, its processors read and,
// where they differ from the rule, set. Side by side in each iteration, in a
// shuffled order: a rule of processors 1 to 31 through the masks of today
// (GetProcessAffinity, TrySetProcessAffinity); the same rule through the
// processor sets (GetProcessProcessors, TrySetProcessProcessors); a rule that
// names processors above 63 (1-31,64-127,1000-1023,8000-8191: what this
// machine has of it is what is set, as a pass gives a rule from a bigger
// machine); and that wide rule as on a machine of several groups (a stand-in
// count of two groups over the layer's own calls, so that it goes through
// the CPU sets), also with the layer's sets sized for a kernel of 8 192
// processor ids, as Debian's. "held": the processes already right (a pass
// that only reads); "moved": each pass moves them between two sets. On a
// machine of 64 processors or fewer the processors above 63 exist only in
// the rule, in the sets' width and in the path through the groups, not in
// what is set.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/linux_kernel/start.h"
#include "platform/win.h"
#include "process/affinity.h"
#include "tests/support/process.h"
#include "util/cpuset.h"

namespace {

WORD WINAPI TwoGroups() { return 2; }

int Ruled() {
  const char* v = getenv("QV_BENCH_RULED");
  const int n = v ? atoi(v) : 0;
  return n > 0 ? n : 100;
}

struct World {
  std::vector<qvtest::Child> children;
  World() {
    qv::StartKernelSide();
    for (int i = 0; i < Ruled(); ++i)
      children.emplace_back(qvtest::SleeperPath(), std::vector<std::string>{"8", "--with-parent"});
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// Today's pass: the mask read, compared, set where it differs.
void MaskPass(DWORD rule) {
  for (const qvtest::Child& c : TheWorld().children) {
    const DWORD mask = GetProcessAffinity(static_cast<DWORD>(c.pid()));
    if (mask && mask != rule) TrySetProcessAffinity(c.pid(), rule);
  }
}

// The same over processor sets: the rule cut to what the system has, once a
// pass, as a pass cuts a rule from a bigger machine.
void SetPass(const CpuSet& rule) {
  const CpuSet here = rule & GetSystemProcessors();
  CpuSet now;
  for (const qvtest::Child& c : TheWorld().children)
    if (GetProcessProcessors(static_cast<DWORD>(c.pid()), &now) && now != here) TrySetProcessProcessors(c.pid(), here);
}

CpuSet Parsed(const char* text) {
  CpuSet set;
  ParseCpuSet(text, &set);
  return set;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void BM_WideSideBySide(benchmark::State& state) {
  World& world = TheWorld();
  const bool moved = state.range(0) != 0;
  enum { kMask, kSet, kWide, kGroups, kGroups8192, kKinds };
  const CpuSet system = GetSystemProcessors();
  // All but the first: a rule that frees a process is the rare one.
  const CpuSet low = Parsed("1-31") & system;
  const CpuSet wide = Parsed("1-31,64-127,1000-1023,8000-8191");
  if (system.Count() < 2) {
    state.SkipWithError("needs two processors");
    return;
  }
  // The other set of a moving pass: the first processor alone.
  CpuSet first;
  first.Add(system.Lowest());
  double seconds[kKinds] = {};
  int order[kKinds] = {kMask, kSet, kWide, kGroups, kGroups8192};
  HMODULE kernel = LoadLibraryA("Kernel32.dll");
  FARPROC setMask = GetProcAddress(kernel, "SetProcessAffinityMask");
  FreeLibrary(kernel);
  const QvExport groups[] = {{"SetProcessAffinityMask", setMask},
                             {"GetActiveProcessorGroupCount", Export(TwoGroups)},
                             {"GetProcessGroupAffinity", Export(GetProcessGroupAffinity)},
                             {"GetSystemCpuSetInformation", Export(GetSystemCpuSetInformation)},
                             {"GetProcessDefaultCpuSets", Export(GetProcessDefaultCpuSets)},
                             {"SetProcessDefaultCpuSets", Export(SetProcessDefaultCpuSets)}};
  std::mt19937 shuffle(20270103);
  long passes = 0;
  for (auto _ : state) {
    double total = 0;
    std::shuffle(order, order + kKinds, shuffle);
    for (int kind : order) {
      if (moved) {  // every process off the rule, untimed
        for (const qvtest::Child& c : world.children) TrySetProcessProcessors(c.pid(), first);
      }
      // Held for the pass, as the system's module is: a stand-in's loading is no cost of the pass.
      HMODULE standIn = nullptr;
      if (kind >= kGroups) {
        QvStandInModule("Kernel32.dll", groups, sizeof groups / sizeof groups[0]);
        standIn = LoadLibraryA("Kernel32.dll");
      }
      if (kind == kGroups8192) QvSetKernelProcessorIds(8192);
      const auto start = std::chrono::steady_clock::now();
      switch (kind) {
        case kMask:
          MaskPass(low.Low32());
          break;
        case kSet:
          SetPass(low);
          break;
        default:
          SetPass(wide);
      }
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (kind == kGroups8192) QvSetKernelProcessorIds(-1);
      if (standIn) FreeLibrary(standIn);
      if (kind >= kGroups) QvClearStandIn("Kernel32.dll");
      seconds[kind] += took;
      total += took;
    }
    ++passes;
    state.SetIterationTime(total);
  }
  const double n = static_cast<double>(passes) * static_cast<double>(world.children.size());
  auto us = [&](int kind) { return seconds[kind] * 1e6 / n; };
  state.counters["ruled"] = static_cast<double>(world.children.size());
  state.counters["mask031_us"] = us(kMask);
  state.counters["set031_us"] = us(kSet);
  state.counters["wide_us"] = us(kWide);
  state.counters["groups_us"] = us(kGroups);
  state.counters["groups8192_us"] = us(kGroups8192);
  state.counters["set031/mask031"] = us(kSet) / us(kMask);
  state.counters["wide/mask031"] = us(kWide) / us(kMask);
  state.counters["wide/set031"] = us(kWide) / us(kSet);
  state.counters["groups/mask031"] = us(kGroups) / us(kMask);
  state.counters["groups8192/mask031"] = us(kGroups8192) / us(kMask);
}

BENCHMARK(BM_WideSideBySide)
    ->ArgName("moved")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(7)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
