#include "process/topology.h"

#include <string.h>

#include <algorithm>
#include <map>

#include "util/cpulist.h"

namespace {

typedef BOOL(WINAPI* ProcessorInformationFn)(LOGICAL_PROCESSOR_RELATIONSHIP,
                                             PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, PDWORD);

const int kWidth = static_cast<int>(sizeof(KAFFINITY) * 8);

std::vector<int> CpusOf(const GROUP_AFFINITY& a) {
  std::vector<int> out;
  for (int bit = 0; bit < kWidth; ++bit)
    if ((a.Mask >> bit) & 1) out.push_back(a.Group * kWidth + bit);
  return out;
}

// A processor record's processors over all its groups. The group masks
// follow GroupCount; a count that runs past the record is cut to it.
std::vector<int> CpusOf(const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX* r) {
  const size_t head = offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor) +
                      offsetof(PROCESSOR_RELATIONSHIP, GroupMask);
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

DWORD AllMask(const Topology& map) {
  DWORD mask = 0;
  for (const ProcessorPlace& p : map.cpus)
    if (p.cpu < 32) mask |= DWORD{1} << p.cpu;
  return mask;
}

template <class Pick>
DWORD MaskWhere(const Topology& map, Pick pick) {
  DWORD mask = 0;
  for (const ProcessorPlace& p : map.cpus)
    if (p.cpu < 32 && pick(p)) mask |= DWORD{1} << p.cpu;
  return mask;
}

bool Index(const std::string& word, const char* prefix, int* n) {
  size_t len = strlen(prefix);
  if (word.compare(0, len, prefix) != 0 || word.size() == len || word.size() > len + 4) return false;
  int v = 0;
  for (size_t i = len; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    v = v * 10 + (word[i] - '0');
  }
  *n = v;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string Size(unsigned long long bytes, const char* sep) {
  if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0) return std::to_string(bytes >> 20) + sep + "MB";
  return std::to_string(bytes >> 10) + sep + "KB";
}

const char* ClassWord(ProcessorClass c) {
  switch (c) {
    case kPerformance: return "performance";
    case kEfficiency: return "efficiency";
    case kMiddleClass: return "middle";
    case kNoClass: break;
  }
  return "-";
}

const char kListHelp[] = "a list of processors 0 to 31 like 0-3,8, set words like performance, or all";

}  // namespace

bool TopologyFromRecords(const void* records, DWORD length, Topology* out) {
  *out = Topology();
  std::vector<std::vector<int>> cores, packages;
  std::vector<BYTE> coreClass;
  struct L3 {
    std::vector<int> cpus;
    unsigned long long bytes;
  };
  std::vector<L3> l3;
  std::map<int, std::vector<int>> nodes;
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
    // Kinds and cache types as numbers: a newer system's are no value of
    // the enums known here.
    DWORD kind = 0, type = 0;
    memcpy(&kind, &r->Relationship, sizeof kind);
    memcpy(&type, &r->Cache.Type, sizeof type);
    if (kind == RelationProcessorCore) {
      cores.push_back(CpusOf(r));
      coreClass.push_back(EfficiencyOf(r->Processor));
    } else if (kind == RelationProcessorPackage) {
      packages.push_back(CpusOf(r));
    } else if (kind == RelationCache && size >= least + sizeof(CACHE_RELATIONSHIP) && r->Cache.Level == 3 &&
               type != CacheInstruction) {
      std::vector<int> cpus = GroupsOf(reinterpret_cast<const BYTE*>(r), size, kCacheCount, kCacheMasks);
      bool known = false;
      for (L3& c : l3)
        if (c.cpus == cpus) known = true;
      if (!known && !cpus.empty()) l3.push_back({cpus, r->Cache.CacheSize});
    } else if (kind == RelationNumaNode && size >= least + sizeof(NUMA_NODE_RELATIONSHIP)) {
      std::vector<int> cpus = GroupsOf(reinterpret_cast<const BYTE*>(r), size, kNodeCount, kNodeMasks);
      std::vector<int>& node = nodes[static_cast<int>(r->NumaNode.NodeNumber & 0x7FFFFFFF)];
      node.insert(node.end(), cpus.begin(), cpus.end());
    }
    at += size;
  }

  // Cores and packages numbered in the order of their first processor.
  std::vector<size_t> order(cores.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return (cores[a].empty() ? 1 << 30 : cores[a][0]) < (cores[b].empty() ? 1 << 30 : cores[b][0]);
  });
  BYTE low = 255, high = 0;
  for (BYTE c : coreClass) low = std::min(low, c), high = std::max(high, c);
  out->classes = !coreClass.empty() && low != high;
  std::map<int, ProcessorPlace> places;
  int coreNumber = 0;
  for (size_t i : order) {
    // A processor that an earlier core holds stays there: else that core
    // could be left with no first thread, and one-per-core without it.
    std::vector<int> own;
    for (int cpu : cores[i])
      if (!places.count(cpu)) own.push_back(cpu);
    if (own.empty()) continue;
    for (size_t t = 0; t < own.size(); ++t) {
      ProcessorPlace& place = places[own[t]];
      place.cpu = own[t];
      place.core = coreNumber;
      place.thread = static_cast<int>(t);
      place.threads = static_cast<int>(own.size());
      if (out->classes)
        place.cls = coreClass[i] == high ? kPerformance : coreClass[i] == low ? kEfficiency : kMiddleClass;
    }
    coreNumber++;
  }
  if (places.empty()) return false;
  std::sort(packages.begin(), packages.end());
  for (size_t i = 0; i < packages.size(); ++i)
    for (int cpu : packages[i])
      if (places.count(cpu)) places[cpu].package = static_cast<int>(i);
  out->packages = std::max<int>(1, static_cast<int>(packages.size()));
  // The largest first, so that cache:0 is the large-cache group wherever
  // sizes differ; equal sizes in the order of their first processor.
  std::sort(l3.begin(), l3.end(), [](const L3& a, const L3& b) {
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.cpus < b.cpus;
  });
  for (size_t i = 0; i < l3.size(); ++i)
    for (int cpu : l3[i].cpus)
      if (places.count(cpu) && places[cpu].cache < 0) {
        places[cpu].cache = static_cast<int>(i);
        places[cpu].cacheBytes = l3[i].bytes;
      }
  out->caches = static_cast<int>(l3.size());
  // With no node told the machine is node 0; else a processor that no node
  // names is in none.
  if (nodes.empty()) out->nodes.push_back(0);
  for (auto& place : places) place.second.node = nodes.empty() ? 0 : -1;
  for (const auto& node : nodes) {
    out->nodes.push_back(node.first);
    for (int cpu : node.second)
      if (places.count(cpu) && places[cpu].node < 0) places[cpu].node = node.first;
  }
  for (const auto& place : places) out->cpus.push_back(place.second);
  return true;
}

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
  return ok;
}

bool NamedSet(const Topology& map, const std::string& given, DWORD* mask, std::string* why) {
  const std::string word = Lower(given);
  int n = 0;
  DWORD m = 0;
  if (word == "performance" || word == "efficiency") {
    // Where cores do not differ, every processor is both.
    ProcessorClass want = word == "performance" ? kPerformance : kEfficiency;
    m = MaskWhere(map, [&](const ProcessorPlace& p) { return !map.classes || p.cls == want; });
  } else if (word == "one-per-core") {
    m = MaskWhere(map, [](const ProcessorPlace& p) { return p.thread == 0; });
  } else if (Index(word, "cache:", &n)) {
    if (n >= map.caches) {
      *why = map.caches ? "this machine has level-3 cache groups 0 to " + std::to_string(map.caches - 1) +
                              ", no '" + given + "'"
                        : "this machine tells of no level-3 cache, so there is no '" + given + "'";
      return false;
    }
    m = MaskWhere(map, [&](const ProcessorPlace& p) { return p.cache == n; });
  } else if (Index(word, "node:", &n)) {
    if (std::find(map.nodes.begin(), map.nodes.end(), n) == map.nodes.end()) {
      std::string list;
      for (int node : map.nodes) list += (list.empty() ? "" : ",") + std::to_string(node);
      *why = "this machine has NUMA nodes " + list + ", no '" + given + "'";
      return false;
    }
    m = MaskWhere(map, [&](const ProcessorPlace& p) { return p.node == n; });
  } else if (Index(word, "package:", &n)) {
    if (n >= map.packages) {
      *why = "this machine has packages 0 to " + std::to_string(map.packages - 1) + ", no '" + given + "'";
      return false;
    }
    m = MaskWhere(map, [&](const ProcessorPlace& p) { return p.package == n; });
  } else {
    *why = "'" + given + "' is no processor set (performance, efficiency, one-per-core, cache:N, node:N, package:N)";
    return false;
  }
  if (!m) {
    *why = "the set '" + given + "' has none of processors 0 to 31 on this machine";
    return false;
  }
  *mask = m;
  return true;
}

std::vector<std::string> SetWords(const Topology& map) {
  std::vector<std::string> words = {"performance", "efficiency", "one-per-core"};
  for (int i = 0; i < map.caches; ++i) words.push_back("cache:" + std::to_string(i));
  for (int node : map.nodes) words.push_back("node:" + std::to_string(node));
  for (int i = 0; i < map.packages; ++i) words.push_back("package:" + std::to_string(i));
  const DWORD all = AllMask(map);
  std::vector<std::string> out;
  for (const std::string& w : words) {
    DWORD mask = 0;
    std::string why;
    if (NamedSet(map, w, &mask, &why) && mask != all) out.push_back(w);
  }
  return out;
}

std::string SetNameOf(const Topology& map, DWORD mask) {
  for (const std::string& w : SetWords(map)) {
    DWORD m = 0;
    std::string why;
    if (NamedSet(map, w, &m, &why) && m == mask) return w;
  }
  return "";
}

bool ParseProcessors(const char* text, const Topology& map, DWORD* mask, std::string* why) {
  std::string all = text ? text : "";
  DWORD m = 0;
  size_t from = 0;
  for (;;) {
    size_t comma = all.find(',', from);
    std::string item = Trimmed(all.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    DWORD part = 0;
    bool word = !item.empty() && ((item[0] >= 'a' && item[0] <= 'z') || (item[0] >= 'A' && item[0] <= 'Z'));
    if (word) {
      if (map.cpus.empty()) {
        *why = "this system does not tell which processor is which, so '" + item + "' names none";
        return false;
      }
      if (!NamedSet(map, item, &part, why)) return false;
    } else if (!ParseCpuList(item.c_str(), &part)) {
      *why = "bad processor list '" + all + "': " + kListHelp;
      return false;
    }
    m |= part;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  *mask = m;
  return true;
}

bool ParseProcessors(const char* text, DWORD* mask, std::string* why) {
  Topology map;
  bool words = false;
  for (const char* p = text; p && *p; ++p)
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) words = true;
  DWORD error = 0;
  if (words && !ReadTopology(&map, &error)) map = Topology();
  return ParseProcessors(text, map, mask, why);
}

std::string MapText(const Topology& map) {
  std::string out = "cpu\tpackage\tcore\tthread\tclass\tcache\tsize\tnode\n";
  for (const ProcessorPlace& p : map.cpus) {
    out += std::to_string(p.cpu) + "\t" + std::to_string(p.package) + "\t" + std::to_string(p.core) + "\t" +
           std::to_string(p.thread) + "\t" + ClassWord(p.cls) + "\t" +
           (p.cache < 0 ? std::string("-\t-") : std::to_string(p.cache) + "\t" + Size(p.cacheBytes, "")) + "\t" +
           (p.node < 0 ? std::string("-") : std::to_string(p.node)) + "\n";
  }
  return out;
}

std::string DescribeProcessor(const Topology& map, int cpu) {
  static const char* const kOrdinal[] = {"first", "second", "third", "fourth"};
  for (const ProcessorPlace& p : map.cpus) {
    if (p.cpu != cpu) continue;
    std::string s = "CPU " + std::to_string(cpu) + ": ";
    if (p.cls != kNoClass) s += std::string(ClassWord(p.cls)) + " ";
    s += "core " + std::to_string(p.core);
    if (p.threads > 1)
      s += ", " + (p.thread < 4 ? std::string(kOrdinal[p.thread]) : "thread " + std::to_string(p.thread + 1)) +
           (p.thread < 4 ? " thread" : "");
    if (p.cache >= 0) s += "; cache group " + std::to_string(p.cache) + ", " + Size(p.cacheBytes, " ");
    if (map.packages > 1) s += "; package " + std::to_string(p.package);
    if (p.node >= 0) s += "; node " + std::to_string(p.node);
    return s;
  }
  return "CPU " + std::to_string(cpu);
}
