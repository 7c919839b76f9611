// What GetLogicalProcessorInformationEx's records tell, before any numbering:
// the processors of each core, package, level-3 cache and NUMA node. Only
// topology.cpp reads it; the fuzz target reaches it through TopologyFromRecords.
#pragma once

#include <map>
#include <vector>

#include "platform/win.h"

struct RecordedCore {
  std::vector<int> cpus;
  BYTE efficiency;  // the record's class: higher is faster
};

struct RecordedCache {
  std::vector<int> cpus;
  unsigned long long bytes;
};

struct ProcessorRecords {
  std::vector<RecordedCore> cores;         // in the records' order
  std::vector<std::vector<int>> packages;  // in the records' order
  std::vector<RecordedCache> caches;       // level 3, each group once, none empty
  std::map<int, std::vector<int>> nodes;   // by the system's node number
};

// The records up to the first whose size does not fit; kinds not known here
// are passed over.
ProcessorRecords ReadProcessorRecords(const void* records, DWORD length);
