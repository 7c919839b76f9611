// The reader of processor records on arbitrary bytes. What it builds must be
// a map of processors that the records' core masks name, each once, with
// places that agree with the counts; every set it offers is some of the
// map's processors 0 to 31 and not all, and its word reads back, alone and
// in a list, as the same mask; the same over every processor for the sets
// of any width, whose processors among 0 to 31 are the mask's.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "process/topology.h"
#include "util/cpulist.h"

namespace {

const size_t kHead = offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor);
const size_t kMasks = kHead + offsetof(PROCESSOR_RELATIONSHIP, GroupMask);
const int kWidth = static_cast<int>(sizeof(KAFFINITY) * 8);

// The processors of the core records, walked by the records' sizes alone.
std::set<int> CoreProcessors(const BYTE* p, size_t length) {
  std::set<int> out;
  for (size_t at = 0; at + kHead <= length;) {
    DWORD size = 0, kind = 0;
    memcpy(&kind, p + at + offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Relationship), sizeof kind);
    memcpy(&size, p + at + offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Size), sizeof size);
    if (size < kHead || size > length - at) break;
    if (kind == RelationProcessorCore && size >= kMasks) {
      WORD count = 0;
      memcpy(&count, p + at + kHead + offsetof(PROCESSOR_RELATIONSHIP, GroupCount), sizeof count);
      for (size_t i = 0; i < count && kMasks + (i + 1) * sizeof(GROUP_AFFINITY) <= size; ++i) {
        GROUP_AFFINITY g;
        memcpy(&g, p + at + kMasks + i * sizeof g, sizeof g);
        for (int bit = 0; bit < kWidth; ++bit)
          if ((g.Mask >> bit) & 1) out.insert(g.Group * kWidth + bit);
      }
    }
    at += size;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Records come from the system aligned as their first field wants.
  std::vector<uint64_t> words(size / sizeof(uint64_t) + 1);
  memcpy(words.data(), data, size);
  const BYTE* records = reinterpret_cast<const BYTE*>(words.data());
  Topology map;
  if (!TopologyFromRecords(records, static_cast<DWORD>(size), &map)) {
    if (!map.cpus.empty()) abort();
    return 0;
  }
  if (map.cpus.empty() || map.packages < 1 || map.nodes.empty()) abort();
  const std::set<int> named = CoreProcessors(records, size);
  DWORD all = 0;
  int cores = 0;
  for (size_t i = 0; i < map.cpus.size(); ++i) {
    const ProcessorPlace& p = map.cpus[i];
    if (i && map.cpus[i - 1].cpu >= p.cpu) abort();
    if (!named.count(p.cpu)) abort();
    if (p.thread < 0 || p.thread >= p.threads || p.package < 0 || p.package >= map.packages) abort();
    if (p.cache < -1 || p.cache >= map.caches || (p.cache < 0 && p.cacheBytes)) abort();
    if (p.node != -1 && !std::binary_search(map.nodes.begin(), map.nodes.end(), p.node)) abort();
    if ((p.cls != kNoClass) != map.classes) abort();
    cores = std::max(cores, p.core + 1);
    if (p.cpu < 32) all |= DWORD{1} << p.cpu;
    const std::string head = "CPU " + std::to_string(p.cpu) + ": ";
    if (DescribeProcessor(map, p.cpu).compare(0, head.size(), head) != 0) abort();
  }
  if (!std::is_sorted(map.nodes.begin(), map.nodes.end())) abort();
  // Cores numbered from 0 without a gap, each with its threads 0 to
  // threads-1 once: one-per-core then has one processor of every core.
  std::vector<std::vector<int>> threads(cores);
  for (const ProcessorPlace& p : map.cpus) {
    if (p.core < 0) abort();
    threads[p.core].push_back(p.thread);
  }
  for (std::vector<int>& t : threads) {
    std::sort(t.begin(), t.end());
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] != static_cast<int>(i)) abort();
  }
  for (const ProcessorPlace& p : map.cpus)
    if (p.threads != static_cast<int>(threads[p.core].size())) abort();
  const std::string text = MapText(map);
  if (std::count(text.begin(), text.end(), '\n') != static_cast<long>(map.cpus.size()) + 1) abort();

  DWORD sets = 0;
  std::string list;
  for (const std::string& w : SetWords(map)) {
    DWORD mask = 0, back = 0;
    std::string why;
    if (!NamedSet(map, w, &mask, &why) || !mask || (mask & ~all) || mask == all) abort();
    if (!ParseProcessors(w.c_str(), map, &back, &why) || back != mask) abort();
    if (!ParseCpuList(FormatCpuList(mask, ",").c_str(), &back) || back != mask) abort();
    const std::string name = SetNameOf(map, mask);
    if (name.empty() || !NamedSet(map, name, &back, &why) || back != mask) abort();
    sets |= mask;
    list += (list.empty() ? "" : ",") + w;
  }
  DWORD both = 0;
  std::string why;
  if (!list.empty() && (!ParseProcessors(list.c_str(), map, &both, &why) || both != sets)) abort();

  // Records may name processors past the most a set holds; the sets leave those out.
  const CpuSet every = MapProcessors(map);
  long held = 0;
  for (const ProcessorPlace& p : map.cpus) held += p.cpu < CpuSet::kLimit;
  if (every.Count() != held || every.Low32() != all) abort();
  CpuSet wideSets;
  std::string wideList;
  for (const std::string& w : SetWordsAll(map)) {
    CpuSet set, back;
    if (!SetWordKnown(w) || !NamedSet(map, w, &set, &why) || set.Empty() || !every.Contains(set) || set == every)
      abort();
    if (!ParseProcessors(w.c_str(), map, &back, &why) || back != set) abort();
    if (!ParseCpuSet(FormatCpuSet(set).c_str(), &back) || back != set) abort();
    const std::string name = SetNameOf(map, set);
    if (name.empty() || !NamedSet(map, name, &back, &why) || back != set) abort();
    DWORD mask = 0;
    if (NamedSet(map, w, &mask, &why) != (set.Low32() != 0) || (mask && mask != set.Low32())) abort();
    wideSets |= set;
    wideList += (wideList.empty() ? "" : ",") + w;
  }
  CpuSet wideBoth;
  if (!wideList.empty() && (!ParseProcessors(wideList.c_str(), map, &wideBoth, &why) || wideBoth != wideSets)) abort();
  return 0;
}
