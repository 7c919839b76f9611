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
#include "bench/bench_world.h"
#include "tests/support/process.h"

namespace {

using bench::FloorOnce;
using bench::kInstances;
using bench::Max;
using bench::Min;
using bench::ProcessCount;
using bench::RuledMask;
using bench::SetRuleNames;

const int kRules = 100;

struct World : bench::World {
  World() : bench::World("qvPatternBench", "/Bench Target/v1.2/QvBench.Bin") {}
};

World& TheWorld() {
  static World world;
  return world;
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
