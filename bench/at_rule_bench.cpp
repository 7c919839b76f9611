// The lookups of a pass for processes of no rule: Find alone beside Find
// followed by FindAtText, as the pass asks them, over a list of 100 mask
// rules and over one that also holds 100 "@" rules, taken in turns that swap
// which goes first; min, median and max of each lookup's cost and of their
// ratio.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "rules/at_rule.h"
#include "rules/mydata.h"

namespace {

void Report(benchmark::State& state, const char* name, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return;
  state.counters[std::string(name) + "_min"] = v.front();
  state.counters[std::string(name) + "_median"] = v[v.size() / 2];
  state.counters[std::string(name) + "_max"] = v.back();
}

void BM_FindAtText(benchmark::State& state) {
  MYDATA list;
  for (int i = 0; i < 100; ++i) {
    ENTRY e;
    memset(&e, 0, sizeof e);
    snprintf(e.name, sizeof e.name, "/usr/lib/some-vendor/bin/program-%d", i);
    e.mask = 3;
    list.Add(&e, sizeof e);
    if (state.range(0)) AddAtRule(list, (std::string(e.name) + "-wide").c_str(), "0-7,64-71");
  }
  // Paths of processes no rule names, as long as live ones.
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) paths.push_back("/usr/lib/some-vendor/bin/other-" + std::to_string(i));
  std::vector<double> ratio, plainNs, bothNs;
  std::string text;
  int turn = 0;
  for (auto _ : state) {
    double took[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const int kind = (k + turn) % 2;
      auto start = std::chrono::steady_clock::now();
      for (int round = 0; round < 20; ++round)
        for (const std::string& p : paths) {
          DWORD mask = list.Find(p.c_str());
          benchmark::DoNotOptimize(mask);
          if (kind && !mask) benchmark::DoNotOptimize(FindAtText(list, p.c_str(), &text));
        }
      took[kind] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ++turn;
    plainNs.push_back(took[0] * 1e9 / (20.0 * paths.size()));
    bothNs.push_back(took[1] * 1e9 / (20.0 * paths.size()));
    ratio.push_back(took[1] / took[0]);
    state.SetIterationTime(took[0] + took[1]);
  }
  Report(state, "find_ns", plainNs);
  Report(state, "find_and_at_ns", bothNs);
  Report(state, "ratio", ratio);
}
BENCHMARK(BM_FindAtText)->Arg(0)->Arg(1)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
