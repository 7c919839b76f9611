// Loading a rules file of 20 MB (about 450 000 rules of paths as long as
// live ones) beside the floor of reading the same bytes with fread and
// splitting them into lines; and, to tell reading from building the rules,
// the line reader alone over the same file. BM_LoadBesideFread takes the
// three in turn within each iteration, in an order that turns, so that the
// load of a shared machine touches all alike; it reports min, median and max
// of each ratio and of each time over its iterations. BM_Save writes the
// list of that file back, and of one with a comment every 64th line, which
// the save puts back in place. BM_Load100k loads 100 000 rules of processors
// 0 to 31 alone, with the memory each costs once loaded and once looked up
// (bench/rules_compare.sh runs it beside the same bench built from another
// commit, for the ratio of the two loads, so this file builds against
// the rule list as it was).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/win.h"
#include "rules/files.h"
#include "rules/mydata.h"
#include "tests/support/process.h"

namespace {

const size_t kBytes = 20u << 20;

struct RulesFile {
  std::string dir, path;
  size_t rules = 0;
  // Rules up to kBytes of them, or exactly most.
  explicit RulesFile(unsigned commentEvery = 0, size_t most = 0) {
    dir = qvtest::MakeTempDir("qvRulesBench");
    path = dir + "/data.txt";
    std::string text;
    unsigned seed = 5;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789-_";
    while (most ? rules < most : text.size() < kBytes) {
      std::string line;
      for (unsigned parts = 1 + next() % 5; parts > 0; --parts) {
        line += '/';
        for (unsigned n = 3 + next() % 12; n > 0; --n) line += letters[next() % (sizeof letters - 1)];
      }
      char tail[48];
      snprintf(tail, sizeof tail, "/prog%zu|%04x\r\n", rules, next() % 0xffff + 1);
      text += line + tail;
      ++rules;
      if (commentEvery && rules % commentEvery == 0) text += "; kept as it is\r\n";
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

// The lines as the load reads them, and nothing made of them.
size_t LinesOnly(const std::string& path) {
  void* h = CreaFichero(path.c_str(), static_cast<int>(GENERIC_READ));
  if (h == INVALID_HANDLE_VALUE) return 0;
  char line[520];
  bool cut = false;
  size_t n = 0;
  while (LeeLineaBisN(h, line, sizeof line, &cut)) n += !cut;
  CierraFichero(h);
  return n;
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
  enum { kLoad, kLines, kFread, kKinds };
  std::vector<double> ms[kKinds], ratio, linesRatio;
  int turn = 0;
  for (auto _ : state) {
    double took[kKinds] = {0, 0, 0};
    for (int k = 0; k < kKinds; ++k) {
      int kind = (k + turn) % kKinds;
      auto start = std::chrono::steady_clock::now();
      size_t n = kind == kLoad ? Load(file.path) : kind == kLines ? LinesOnly(file.path) : FreadAndSplit(file.path);
      took[kind] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (n != file.rules) state.SkipWithError("a rule or a line was lost");
    }
    ++turn;
    for (int kind = 0; kind < kKinds; ++kind) ms[kind].push_back(took[kind] * 1e3);
    ratio.push_back(took[kLoad] / took[kFread]);
    linesRatio.push_back(took[kLines] / took[kFread]);
    state.SetIterationTime(took[kLoad] + took[kLines] + took[kFread]);
  }
  state.counters["rules"] = static_cast<double>(file.rules);
  Report(state, "load_ms", ms[kLoad]);
  Report(state, "lines_ms", ms[kLines]);
  Report(state, "fread_ms", ms[kFread]);
  Report(state, "ratio", ratio);
  Report(state, "lines_ratio", linesRatio);
}
BENCHMARK(BM_LoadBesideFread)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  static RulesFile plain, commented(64);
  const RulesFile& file = state.range(0) ? commented : plain;
  MYDATA m;
  if (!m.Load(file.path.c_str()) || static_cast<size_t>(m.count) != file.rules) state.SkipWithError("not loaded");
  const std::string out = file.dir + "/saved.txt";
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!m.Save(out.c_str())) state.SkipWithError("not saved");
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ms.push_back(took * 1e3);
    state.SetIterationTime(took);
  }
  Report(state, "save_ms", ms);
}
// Pages of this process in memory, from /proc/self/statm.
long ResidentBytes() {
  FILE* f = fopen("/proc/self/statm", "r");
  long size = 0, resident = 0;
  if (f) {
    if (fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * 4096;
}

void BM_Load100k(benchmark::State& state) {
  static RulesFile file(0, 100000);
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    size_t n = Load(file.path);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (n != file.rules) state.SkipWithError("a rule was lost");
    ms.push_back(took * 1e3);
    state.SetIterationTime(took);
  }
  // Measured on a list that stays, after the timed loads have warmed the heap.
  long before = ResidentBytes();
  MYDATA* kept = new MYDATA;
  kept->Load(file.path.c_str());
  long loaded = ResidentBytes();
  benchmark::DoNotOptimize(kept->Find("/no/such/program"));
  long found = ResidentBytes();
  state.counters["rules"] = static_cast<double>(kept->count);
  state.counters["bytes_per_rule"] = static_cast<double>(loaded - before) / static_cast<double>(file.rules);
  state.counters["bytes_per_rule_indexed"] = static_cast<double>(found - before) / static_cast<double>(file.rules);
  delete kept;
  Report(state, "load_ms", ms);
}
BENCHMARK(BM_Load100k)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Save)->Arg(0)->Arg(1)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
