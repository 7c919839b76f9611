// The processor map is read again at each use (a command, a tooltip shown,
// a right press), so what one read of this machine's /sys costs is what
// each of them pays. Each read is timed on its own; reported in
// microseconds, min, median and max over all of them, since the load of a
// shared machine shows in the tail and not in the floor. BM_Fill adds what
// the dialog does with the map: a text for each processor and the sets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/linux_kernel/start.h"
#include "process/topology.h"

namespace {

template <class Use>
void Timed(benchmark::State& state, Use use) {
  qv::StartKernelSide();
  std::vector<double> us;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!use()) {
      state.SkipWithError("this system gives no processor map");
      return;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  state.counters["min_us"] = us.front();
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["max_us"] = us.back();
}

void BM_ReadMap(benchmark::State& state) {
  size_t cpus = 0;
  Timed(state, [&] {
    Topology map;
    DWORD error = 0;
    bool ok = ReadTopology(&map, &error);
    cpus = map.cpus.size();
    return ok;
  });
  state.counters["cpus"] = static_cast<double>(cpus);
}

void BM_Fill(benchmark::State& state) {
  Timed(state, [] {
    Topology map;
    DWORD error = 0;
    if (!ReadTopology(&map, &error)) return false;
    size_t bytes = 0;
    for (int cpu = 0; cpu < 32; ++cpu) bytes += DescribeProcessor(map, cpu).size();
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(SetWords(map));
    return true;
  });
}

BENCHMARK(BM_ReadMap)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Fill)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
