// The layout of GetLogicalProcessorInformationEx's records: each record's
// size, kind and masks read as the system wrote them, whatever this
// toolchain's headers name.
#include "process/topology_records.h"

#include <stddef.h>
#include <string.h>

#include <algorithm>

namespace {

const int kWidth = static_cast<int>(sizeof(KAFFINITY) * 8);
// A group's processors are numbered from its group times 64 in every build:
// a 32-bit mask shows only the first 32 of them.
const int kGroupWidth = 64;

std::vector<int> CpusOf(const GROUP_AFFINITY& a) {
  std::vector<int> out;
  for (int bit = 0; bit < kWidth; ++bit)
    if ((a.Mask >> bit) & 1) out.push_back(a.Group * kGroupWidth + bit);
  return out;
}

// A processor record's processors over all its groups. The group masks
// follow GroupCount; a count that runs past the record is cut to it.
std::vector<int> CpusOf(const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX* r) {
  const size_t head =
      offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor) + offsetof(PROCESSOR_RELATIONSHIP, GroupMask);
  size_t room = r->Size > head ? (r->Size - head) / sizeof(GROUP_AFFINITY) : 0;
  size_t count = std::min<size_t>(r->Processor.GroupCount, room);
  std::vector<int> out;
  for (size_t i = 0; i < count; ++i) {
    std::vector<int> more = CpusOf(r->Processor.GroupMask[i]);
    out.insert(out.end(), more.begin(), more.end());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// A node's or a cache's processors: GroupCount masks from Windows 11 and
// Server 2022 on, where older systems leave the count 0 and give one mask
// (and a record per group). Read from its offset, as older headers name no
// count; a count that runs past the record is cut to it.
std::vector<int> GroupsOf(const BYTE* record, DWORD size, size_t countAt, size_t masksAt) {
  WORD count = 0;
  memcpy(&count, record + countAt, sizeof count);
  const size_t room = size > masksAt ? (size - masksAt) / sizeof(GROUP_AFFINITY) : 0;
  std::vector<int> out;
  for (size_t i = 0; i < std::min<size_t>(std::max<WORD>(count, 1), room); ++i) {
    GROUP_AFFINITY g;
    memcpy(&g, record + masksAt + i * sizeof g, sizeof g);
    std::vector<int> more = CpusOf(g);
    out.insert(out.end(), more.begin(), more.end());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

const size_t kBody = offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor);
const size_t kCacheCount = kBody + offsetof(CACHE_RELATIONSHIP, Reserved) + 18;
const size_t kCacheMasks = kBody + offsetof(CACHE_RELATIONSHIP, GroupMask);
const size_t kNodeCount = kBody + offsetof(NUMA_NODE_RELATIONSHIP, Reserved) + 18;
const size_t kNodeMasks = kBody + offsetof(NUMA_NODE_RELATIONSHIP, GroupMask);

// The class byte follows the flags; not every toolchain's headers name it.
BYTE EfficiencyOf(const PROCESSOR_RELATIONSHIP& p) { return reinterpret_cast<const BYTE*>(&p)[1]; }

// One record's processors, added to what the records told before it.
void Take(const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX* r, DWORD size, ProcessorRecords* told) {
  // Kinds and cache types as numbers: a newer system's are no value of
  // the enums known here.
  DWORD kind = 0, type = 0;
  memcpy(&kind, &r->Relationship, sizeof kind);
  memcpy(&type, &r->Cache.Type, sizeof type);
  if (kind == RelationProcessorCore) {
    told->cores.push_back({CpusOf(r), EfficiencyOf(r->Processor)});
  } else if (kind == RelationProcessorPackage) {
    told->packages.push_back(CpusOf(r));
  } else if (kind == RelationCache && size >= kBody + sizeof(CACHE_RELATIONSHIP) && r->Cache.Level == 3 &&
             type != CacheInstruction) {
    std::vector<int> cpus = GroupsOf(reinterpret_cast<const BYTE*>(r), size, kCacheCount, kCacheMasks);
    bool known = false;
    for (RecordedCache& c : told->caches)
      if (c.cpus == cpus) known = true;
    if (!known && !cpus.empty()) told->caches.push_back({cpus, r->Cache.CacheSize});
  } else if (kind == RelationNumaNode && size >= kBody + sizeof(NUMA_NODE_RELATIONSHIP)) {
    std::vector<int> cpus = GroupsOf(reinterpret_cast<const BYTE*>(r), size, kNodeCount, kNodeMasks);
    std::vector<int>& node = told->nodes[static_cast<int>(r->NumaNode.NodeNumber & 0x7FFFFFFF)];
    node.insert(node.end(), cpus.begin(), cpus.end());
  }
}

}  // namespace

ProcessorRecords ReadProcessorRecords(const void* records, DWORD length) {
  ProcessorRecords told;
  const BYTE* p = static_cast<const BYTE*>(records);
  const size_t least = offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor);
  std::vector<unsigned long long> copy;
  for (DWORD at = 0; at + least <= length;) {
    DWORD size = 0;
    memcpy(&size, p + at + offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Size), sizeof size);
    if (size < least || size > length - at) break;
    // Each record read from a copy: a size that is no multiple of 8 leaves
    // the next one unaligned, and a short record's missing fields read 0.
    copy.assign((std::max<size_t>(size, sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX)) + 7) / 8, 0);
    memcpy(copy.data(), p + at, size);
    const auto* r = reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(copy.data());
    Take(r, size, &told);
    at += size;
  }
  return told;
}
