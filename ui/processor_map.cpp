#include "ui/processor_map.h"

#include "process/affinity.h"

Topology PlainMap() {
  Topology map;
  DWORD mask = GetCPUMask();
  for (int i = 0; i < 32; i++) {
    if (!((mask >> i) & 1)) continue;
    ProcessorPlace p;
    p.cpu = p.core = i;
    map.cpus.push_back(p);
  }
  map.packages = 1;
  map.nodes = {0};
  return map;
}

bool ReadProcessorMap(Topology* map, DWORD* error) { return ReadTopology(map, error); }

CpuSet PresentProcessors() {
  Topology map;
  DWORD error = 0;
  return ReadProcessorMap(&map, &error) ? MapProcessors(map) : CpuSet::FromMask(GetCPUMask());
}
