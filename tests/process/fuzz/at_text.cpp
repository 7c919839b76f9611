// An "@" rule's text, as a rules file may hold any bytes after the '@',
// resolved on a map of two packages, two nodes, two cache groups and two
// classes, with the processors this copy may give taken from the first byte.
// What it comes to is always some of what it names, of those here, in a
// state that agrees with both; a text of numbers alone names them.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "process/status.h"

namespace {

// 16 processors: cores of two threads (2c, 2c+1); 0-7 the first package,
// node and cache group, and performance; 8-15 the second of each.
Topology Map() {
  Topology map;
  for (int cpu = 0; cpu < 16; ++cpu) {
    ProcessorPlace p;
    p.cpu = cpu;
    p.package = cpu / 8;
    p.core = cpu / 2;
    p.thread = cpu % 2;
    p.threads = 2;
    p.cls = cpu < 8 ? kPerformance : kEfficiency;
    p.cache = cpu / 8;
    p.cacheBytes = 16u << 20;
    p.node = cpu / 8;
    map.cpus.push_back(p);
  }
  map.packages = 2;
  map.caches = 2;
  map.nodes = {0, 1};
  map.classes = true;
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Topology map = Map();
  if (!size) return 0;
  // The first byte: which processors of 0-7 and 8-15 (as two nibbles' worth
  // of pairs) this copy may give.
  CpuSet system;
  for (int bit = 0; bit < 8; ++bit)
    if ((data[0] >> bit) & 1) system.AddRange(bit * 2, bit * 2 + 1);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const ResolvedSet r = ResolveAtText(text, map, system);
  if (!r.named.Contains(r.here) || !system.Contains(r.here)) abort();
  if ((r.named & system) != r.here) abort();
  switch (r.state) {
    case SetState::kBad:
      if (!r.named.Empty() || !r.here.Empty() || r.why.empty()) abort();
      break;
    case SetState::kNoneHere:
      if (!r.here.Empty() || r.why.empty()) abort();
      break;
    case SetState::kPart:
      if (r.here.Empty() || r.why.empty()) abort();
      break;
    case SetState::kHere:
      if (r.here.Empty() || !r.why.empty() || r.here != r.named) abort();
      break;
  }
  CpuSet numbers;
  if (ParseCpuSet(text.c_str(), &numbers) && text.find('\0') == std::string::npos &&
      (r.state == SetState::kBad || r.named != numbers))
    abort();
  return 0;
}
