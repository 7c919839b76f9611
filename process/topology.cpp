// The processor map from what the records told: cores and their threads
// numbered, their classes, and each processor's package, cache group and
// node; and the map of this machine, asked of the system.
#include "process/topology.h"

#include <algorithm>
#include <map>

#include "process/topology_records.h"

namespace {

typedef BOOL(WINAPI* ProcessorInformationFn)(LOGICAL_PROCESSOR_RELATIONSHIP, PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX,
                                             PDWORD);

typedef std::map<int, ProcessorPlace> Places;

// The fastest class the records give is performance, the slowest efficiency,
// any between middle; none where every core is of one class.
struct Classes {
  BYTE low = 255, high = 0;
  bool differ = false;
  ProcessorClass Of(BYTE c) const {
    if (!differ) return kNoClass;
    return c == high ? kPerformance : c == low ? kEfficiency : kMiddleClass;
  }
};

Classes ClassesOf(const std::vector<RecordedCore>& cores) {
  Classes classes;
  for (const RecordedCore& core : cores) {
    classes.low = std::min(classes.low, core.efficiency);
    classes.high = std::max(classes.high, core.efficiency);
  }
  classes.differ = !cores.empty() && classes.low != classes.high;
  return classes;
}

// Cores numbered in the order of their first processor, each processor
// given its core, its place among the core's threads and its class.
void PlaceCores(const std::vector<RecordedCore>& cores, const Classes& classes, Places* places) {
  std::vector<size_t> order(cores.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto first = [&](size_t i) { return cores[i].cpus.empty() ? 1 << 30 : cores[i].cpus[0]; };
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return first(a) < first(b); });
  int coreNumber = 0;
  for (size_t i : order) {
    // A processor that an earlier core holds stays there: else that core
    // could be left with no first thread, and one-per-core without it.
    std::vector<int> own;
    for (int cpu : cores[i].cpus)
      if (!places->count(cpu)) own.push_back(cpu);
    if (own.empty()) continue;
    for (size_t t = 0; t < own.size(); ++t) {
      ProcessorPlace& place = (*places)[own[t]];
      place.cpu = own[t];
      place.core = coreNumber;
      place.thread = static_cast<int>(t);
      place.threads = static_cast<int>(own.size());
      place.cls = classes.Of(cores[i].efficiency);
    }
    coreNumber++;
  }
}

// Each processor's package, numbered in the order of their first processor;
// the count, one where none is told.
int PlacePackages(std::vector<std::vector<int>> packages, Places* places) {
  std::sort(packages.begin(), packages.end());
  for (size_t i = 0; i < packages.size(); ++i)
    for (int cpu : packages[i])
      if (places->count(cpu)) (*places)[cpu].package = static_cast<int>(i);
  return std::max<int>(1, static_cast<int>(packages.size()));
}

// Each processor's level-3 group; the count of groups.
int PlaceCaches(std::vector<RecordedCache> l3, Places* places) {
  // The largest first, so that cache:0 is the large-cache group wherever
  // sizes differ; equal sizes in the order of their first processor.
  std::sort(l3.begin(), l3.end(), [](const RecordedCache& a, const RecordedCache& b) {
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.cpus < b.cpus;
  });
  for (size_t i = 0; i < l3.size(); ++i)
    for (int cpu : l3[i].cpus)
      if (places->count(cpu) && (*places)[cpu].cache < 0) {
        (*places)[cpu].cache = static_cast<int>(i);
        (*places)[cpu].cacheBytes = l3[i].bytes;
      }
  return static_cast<int>(l3.size());
}

// The machine's nodes, ascending.
std::vector<int> PlaceNodes(const std::map<int, std::vector<int>>& nodes, Places* places) {
  std::vector<int> numbers;
  // With no node told the machine is node 0; else a processor that no node
  // names is in none.
  if (nodes.empty()) numbers.push_back(0);
  for (auto& place : *places) place.second.node = nodes.empty() ? 0 : -1;
  for (const auto& node : nodes) {
    numbers.push_back(node.first);
    for (int cpu : node.second)
      if (places->count(cpu) && (*places)[cpu].node < 0) (*places)[cpu].node = node.first;
  }
  return numbers;
}

}  // namespace

bool TopologyFromRecords(const void* records, DWORD length, Topology* out) {
  *out = Topology();
  ProcessorRecords told = ReadProcessorRecords(records, length);
  const Classes classes = ClassesOf(told.cores);
  out->classes = classes.differ;
  Places places;
  PlaceCores(told.cores, classes, &places);
  if (places.empty()) return false;
  out->packages = PlacePackages(std::move(told.packages), &places);
  out->caches = PlaceCaches(std::move(told.caches), &places);
  out->nodes = PlaceNodes(told.nodes, &places);
  for (auto& place : places) {
    place.second.group = place.first / 64;
    out->cpus.push_back(place.second);
  }
  out->groups = out->cpus.back().group + 1;
  return true;
}

void ConfineTopology(Topology* map, const std::vector<int>& allowed) {
  std::vector<int> own(allowed);
  std::sort(own.begin(), own.end());
  std::vector<ProcessorPlace> kept;
  for (const ProcessorPlace& p : map->cpus)
    if (std::binary_search(own.begin(), own.end(), p.cpu)) kept.push_back(p);
  if (kept.empty() || kept.size() == map->cpus.size()) return;
  map->cpus = std::move(kept);
  map->confinedTo.clear();
  for (const ProcessorPlace& p : map->cpus) map->confinedTo.push_back(p.cpu);
}

namespace {

// The processors this copy is confined to; none where it is not. Asked
// again while the count grows between the calls.
std::vector<int> OwnConfinement() {
  std::vector<DWORD> cpus(256);
  for (int tries = 0; tries < 4; ++tries) {
    DWORD count = 0;
    if (GetOwnConfinement(cpus.data(), static_cast<DWORD>(cpus.size()), &count))
      return std::vector<int>(cpus.begin(), cpus.begin() + count);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    cpus.resize(count);
  }
  return {};
}

}  // namespace

bool ReadTopology(Topology* out, DWORD* error) {
  *out = Topology();
  *error = ERROR_PROC_NOT_FOUND;
  HMODULE kernel = LoadLibraryA("Kernel32.dll");
  if (!kernel) {
    *error = GetLastError();
    return false;
  }
  ProcessorInformationFn read = reinterpret_cast<ProcessorInformationFn>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(kernel, "GetLogicalProcessorInformationEx")));
  bool ok = false;
  if (read) {
    // Room for a machine of some 200 processors at the first call, since
    // each call reads all of /sys again. The size asked for may grow before
    // the next call, when a processor comes online between them: asked
    // again then.
    std::vector<BYTE> buf;
    DWORD length = 64 * 1024;
    for (int tries = 0; tries < 4 && !ok; ++tries) {
      buf.resize(length);
      length = static_cast<DWORD>(buf.size());
      if (read(RelationAll, reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buf.data()), &length)) {
        ok = TopologyFromRecords(buf.data(), length, out);
        if (!ok) *error = ERROR_INVALID_DATA;
        break;
      }
      *error = GetLastError();
      if (*error != ERROR_INSUFFICIENT_BUFFER) break;
    }
  }
  FreeLibrary(kernel);
  if (ok) ConfineTopology(out, OwnConfinement());
  return ok;
}
