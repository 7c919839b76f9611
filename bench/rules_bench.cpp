// Loading a rules file of 20 MB (about 450 000 rules of paths as long as
// live ones) beside the floor of reading the same bytes with fread and
// splitting them into lines. BM_LoadBesideFread takes the two in turn within
// each iteration, in alternating order, so that the load of a shared machine
// touches both alike; it reports min, median and max of the ratio and of
// each side's time over its iterations.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "rules/mydata.h"
#include "tests/support/process_linux.h"

namespace {

const size_t kBytes = 20u << 20;

struct RulesFile {
  std::string dir, path;
  size_t rules = 0;
  RulesFile() {
    dir = qvtest::MakeTempDir("qvRulesBench");
    path = dir + "/data.txt";
    std::string text;
    unsigned seed = 5;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789-_";
    while (text.size() < kBytes) {
      std::string line;
      for (unsigned parts = 1 + next() % 5; parts > 0; --parts) {
        line += '/';
        for (unsigned n = 3 + next() % 12; n > 0; --n) line += letters[next() % (sizeof letters - 1)];
      }
      char tail[48];
      snprintf(tail, sizeof tail, "/prog%zu|%04x\r\n", rules, next() % 0xffff + 1);
      text += line + tail;
      ++rules;
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size()) fprintf(stderr, "cannot write %s\n", path.c_str());
    if (f) fclose(f);
  }
  ~RulesFile() { qvtest::RemoveTree(dir); }
};

RulesFile& TheFile() {
  static RulesFile file;
  return file;
}

size_t FreadAndSplit(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::string bytes;
  char block[1 << 16];
  for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
  fclose(f);
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    const char* end = static_cast<const char*>(memchr(bytes.data() + at, '\n', bytes.size() - at));
    size_t stop = end ? static_cast<size_t>(end - bytes.data()) : bytes.size();
    lines.emplace_back(bytes.data() + at, stop - at);
    at = stop + 1;
  }
  benchmark::DoNotOptimize(lines.data());
  return lines.size();
}

size_t Load(const std::string& path) {
  MYDATA m;
  if (!m.Load(path.c_str())) return 0;
  return static_cast<size_t>(m.count);
}

void Report(benchmark::State& state, const char* name, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return;
  state.counters[std::string(name) + "_min"] = v.front();
  state.counters[std::string(name) + "_median"] = v[v.size() / 2];
  state.counters[std::string(name) + "_max"] = v.back();
}

void BM_LoadBesideFread(benchmark::State& state) {
  const RulesFile& file = TheFile();
  std::vector<double> load, floor, ratio;
  bool loadFirst = true;
  for (auto _ : state) {
    double took[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      bool isLoad = (k == 0) == loadFirst;
      auto start = std::chrono::steady_clock::now();
      size_t n = isLoad ? Load(file.path) : FreadAndSplit(file.path);
      took[isLoad ? 0 : 1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (n != file.rules) state.SkipWithError(isLoad ? "the load lost rules" : "the split lost lines");
    }
    loadFirst = !loadFirst;
    load.push_back(took[0] * 1e3);
    floor.push_back(took[1] * 1e3);
    ratio.push_back(took[0] / took[1]);
    state.SetIterationTime(took[0] + took[1]);
  }
  state.counters["rules"] = static_cast<double>(file.rules);
  Report(state, "load_ms", load);
  Report(state, "fread_ms", floor);
  Report(state, "ratio", ratio);
}
BENCHMARK(BM_LoadBesideFread)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
