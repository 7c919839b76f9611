// The processor map from /sys, as GetLogicalProcessorInformationEx gives it.
// Terms: a processor is one the kernel numbers (a thread of a core); a core
// is the processors that share one, as the kernel lists its siblings; a
// cache is one instance, named by its level, kind and the processors that
// share it. Only online processors are in the map: an offline one has no
// topology to read, and no mask could give it to a process. Every file that
// names processors may be a list ("0-3,8") or, from older kernels, the
// hexadecimal map beside it; processor numbers are not bounded by a mask,
// only by what a record's group number can name.
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cpu_list_reader.h"
#include "platform/linux/testing.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/win.h"

namespace qv {
namespace {

typedef std::vector<int> Cpus;  // ascending processor numbers

const int kWidth = static_cast<int>(sizeof(KAFFINITY) * 8);
// The highest processor a record can name: its group is a WORD, and so is
// the count of groups.
const int kLast = 65535 * kWidth - 1;

bool Blank(char c) { return c == ' ' || c == '\n' || c == '\t'; }

// "0-3,8" as the kernel writes it, to kLast; false when it names none.
bool ParseList(const std::string& text, Cpus* cpus) {
  size_t end = text.size();
  while (end && Blank(text[end - 1])) --end;
  CpuListReader list(text.data(), text.data() + end, false);
  Cpus out;
  do {
    unsigned long long first, last;
    if (!list.Item(~0ull, &first, &last)) return false;
    for (unsigned long long cpu = first; cpu <= last && cpu <= kLast; ++cpu) out.push_back(static_cast<int>(cpu));
  } while (list.Comma());
  if (!list.AtEnd() || out.empty()) return false;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  *cpus = out;
  return true;
}

// A hexadecimal map: words of up to 8 digits joined by commas, the most
// significant first, as many as the kernel's processor count needs. False
// when it is no map or names none.
bool ParseMap(const std::string& text, Cpus* cpus) {
  size_t end = text.size();
  while (end && Blank(text[end - 1])) --end;
  std::vector<unsigned> words;  // most significant first
  size_t at = 0;
  for (;;) {
    unsigned word = 0;
    size_t digits = 0;
    for (; at < end && isxdigit(static_cast<unsigned char>(text[at])); ++at, ++digits)
      word = word << 4 |
             static_cast<unsigned>(isdigit(static_cast<unsigned char>(text[at])) ? text[at] - '0'
                                                                                 : (text[at] | 0x20) - 'a' + 10);
    if (digits == 0 || digits > 8) return false;
    words.push_back(word);
    if (at == end) break;
    if (text[at++] != ',') return false;
  }
  Cpus out;
  for (size_t i = 0; i < words.size(); ++i) {
    const unsigned long long base = 32ull * (words.size() - 1 - i);
    for (int bit = 0; bit < 32; ++bit)
      if ((words[i] >> bit) & 1 && base + bit <= kLast) out.push_back(static_cast<int>(base + bit));
  }
  if (out.empty()) return false;
  std::sort(out.begin(), out.end());
  *cpus = out;
  return true;
}

struct Cache {
  int level = 0;
  PROCESSOR_CACHE_TYPE type = CacheUnified;
  unsigned long long bytes = 0;
  int ways = 0, line = 0;
  Cpus cpus;
};

struct Processor {
  int cpu = 0;
  long packageId = -1, die = -1, coreId = -1;  // as the kernel numbers them; -1 unknown
  int package = 0;                             // counted from 0 in the order of their first processor
  long capacity = -1;
  int efficiency = 0;
};

struct Machine {
  std::vector<Processor> cpus;  // online, ascending
  Cpus presentList;
  std::vector<Cpus> cores;
  std::vector<Cache> caches;
  std::map<long, Cpus> nodes;
};

class Tree {
 public:
  explicit Tree(const char* root) : root_(root && *root ? root : "") {
    while (!root_.empty() && root_.back() == '/') root_.pop_back();
  }
  std::string Path(const std::string& rest) const { return root_ + "/" + rest; }
  bool Text(const std::string& rest, std::string* text) const { return ReadSmallFile(Path(rest).c_str(), text); }
  // A list of processors; false when unreadable or naming none.
  bool List(const std::string& rest, Cpus* cpus) const {
    std::string text;
    return Text(rest, &text) && ParseList(text, cpus);
  }
  // The list, or where it is missing or names none, the map beside it.
  bool Set(const std::string& list, const std::string& map, Cpus* cpus) const {
    std::string text;
    return List(list, cpus) || (Text(map, &text) && ParseMap(text, cpus));
  }
  // A whole decimal number, blanks around it allowed; suffix, if given, may
  // take one letter after it.
  bool Number(const std::string& rest, long* value, char* suffix = nullptr) const {
    std::string text;
    if (!Text(rest, &text)) return false;
    const char* p = text.c_str();
    char* end = nullptr;
    errno = 0;
    long v = strtol(p, &end, 10);
    if (end == p || errno != 0) return false;
    if (suffix) *suffix = 0;
    if (suffix && (*end == 'K' || *end == 'M' || *end == 'G')) *suffix = *end++;
    while (*end == ' ' || *end == '\n') ++end;
    if (*end) return false;
    *value = v;
    return true;
  }

 private:
  std::string root_;
};

const char kCpu[] = "sys/devices/system/cpu/";

bool Has(const Cpus& cpus, int cpu) { return std::binary_search(cpus.begin(), cpus.end(), cpu); }

Cpus Within(const Cpus& cpus, const Cpus& online) {
  Cpus out;
  for (int cpu : cpus)
    if (Has(online, cpu)) out.push_back(cpu);
  return out;
}

// The numbers N of the entries named prefix+N in a folder.
std::vector<long> Numbered(const std::string& folder, const char* prefix) {
  std::vector<long> out;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return out;
  size_t n = strlen(prefix);
  while (dirent* e = readdir(dir)) {
    if (strncmp(e->d_name, prefix, n) != 0 || !e->d_name[n]) continue;
    char* end = nullptr;
    long v = strtol(e->d_name + n, &end, 10);
    if (*end == 0 && v >= 0 && e->d_name[n] >= '0' && e->d_name[n] <= '9') out.push_back(v);
  }
  closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

// Where the online list cannot be read: the processor folders, less those
// that say they are offline.
Cpus OnlineByFolder(const Tree& tree) {
  Cpus cpus;
  for (long cpu : Numbered(tree.Path(kCpu), "cpu")) {
    long online = 1;
    if (cpu > kLast) continue;
    if (tree.Number(kCpu + ("cpu" + std::to_string(cpu)) + "/online", &online) && online == 0) continue;
    cpus.push_back(static_cast<int>(cpu));
  }
  return cpus;
}

void ReadCores(const Tree& tree, const Cpus& online, Machine* m) {
  std::vector<bool> taken(online.empty() ? 0 : online.back() + 1, false);
  for (const Processor& p : m->cpus) {
    if (taken[p.cpu]) continue;
    const std::string topo = kCpu + ("cpu" + std::to_string(p.cpu)) + "/topology/";
    Cpus siblings;
    if (!tree.Set(topo + "core_cpus_list", topo + "core_cpus", &siblings) &&
        !tree.Set(topo + "thread_siblings_list", topo + "thread_siblings", &siblings)) {
      // No lists: the processors that give the same package, die and core.
      if (p.coreId >= 0)
        for (const Processor& q : m->cpus)
          if (q.packageId == p.packageId && q.die == p.die && q.coreId == p.coreId) siblings.push_back(q.cpu);
    }
    // A list that leaves the processor out, or names one already placed, is
    // not believed beyond the processor itself.
    Cpus core{p.cpu};
    for (int cpu : Within(siblings, online))
      if (cpu != p.cpu && !taken[cpu]) core.push_back(cpu);
    std::sort(core.begin(), core.end());
    for (int cpu : core) taken[cpu] = true;
    m->cores.push_back(core);
  }
}

void ReadCaches(const Tree& tree, const Cpus& online, Machine* m) {
  std::set<std::tuple<int, int, int>> told;  // level, type and processor of the caches known
  for (const Processor& p : m->cpus) {
    const std::string folder = kCpu + ("cpu" + std::to_string(p.cpu)) + "/cache/";
    for (long index : Numbered(tree.Path(folder), "index")) {
      const std::string at = folder + "index" + std::to_string(index) + "/";
      Cache c;
      long level = 0, size = 0, ways = 0, line = 0;
      char unit = 0;
      std::string type;
      if (!tree.Number(at + "level", &level) || level < 1 || level > 255) continue;
      if (!tree.Number(at + "size", &size, &unit) || size <= 0) continue;
      if (!tree.Text(at + "type", &type)) continue;
      if (type.rfind("Data", 0) == 0) c.type = CacheData;
      else if (type.rfind("Instruction", 0) == 0) c.type = CacheInstruction;
      else if (type.rfind("Unified", 0) == 0) c.type = CacheUnified;
      else continue;
      c.level = static_cast<int>(level);
      c.bytes = static_cast<unsigned long long>(size) << (unit == 'K' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : 0);
      if (tree.Number(at + "ways_of_associativity", &ways) && ways > 0 && ways < 255) c.ways = static_cast<int>(ways);
      if (tree.Number(at + "coherency_line_size", &line) && line > 0 && line < 65536) c.line = static_cast<int>(line);
      Cpus shared;
      if (tree.Set(at + "shared_cpu_list", at + "shared_cpu_map", &shared)) c.cpus = Within(shared, online);
      if (!Has(c.cpus, p.cpu)) c.cpus = {p.cpu};
      if (told.count(std::make_tuple(c.level, c.type, p.cpu))) continue;
      for (int cpu : c.cpus) told.insert(std::make_tuple(c.level, c.type, cpu));
      m->caches.push_back(c);
    }
  }
}

// Hybrid parts name their two kinds of core; others may give each processor
// a capacity. Classes count up from 0, the slowest; all 0 where none differ.
// Capacities are levels as the scheduler's capacity_greater() tells them:
// one more than 1078/1024 (about 5 %) of a level's lowest starts the next,
// so cores that differ in their clocks alone stay one class.
void ReadClasses(const Tree& tree, Machine* m) {
  Cpus big, small;
  if (tree.List("sys/devices/cpu_core/cpus", &big) && tree.List("sys/devices/cpu_atom/cpus", &small)) {
    for (Processor& p : m->cpus) p.efficiency = Has(big, p.cpu) ? 1 : 0;
    return;
  }
  std::vector<long> capacities;
  for (Processor& p : m->cpus) {
    if (!tree.Number(kCpu + ("cpu" + std::to_string(p.cpu)) + "/cpu_capacity", &p.capacity) || p.capacity < 0) return;
    capacities.push_back(p.capacity);
  }
  std::sort(capacities.begin(), capacities.end());
  std::vector<long> lowest;  // of each level
  for (long c : capacities)
    if (lowest.empty() || c * 1024 > lowest.back() * 1078) lowest.push_back(c);
  for (Processor& p : m->cpus)
    p.efficiency = static_cast<int>(
        std::min<size_t>(255, std::upper_bound(lowest.begin(), lowest.end(), p.capacity) - lowest.begin() - 1));
}

// A processor that no node lists is in none; where no node lists any (no
// node folder, or none readable), the machine is one node, the first folder's
// or else node 0.
void ReadNodes(const Tree& tree, const Cpus& online, Machine* m) {
  Cpus placed;
  for (long node : Numbered(tree.Path("sys/devices/system/node/"), "node")) {
    const std::string at = "sys/devices/system/node/node" + std::to_string(node) + "/";
    Cpus cpus;
    tree.Set(at + "cpulist", at + "cpumap", &cpus);
    Cpus mine;
    for (int cpu : Within(cpus, online))
      if (!Has(placed, cpu)) mine.push_back(cpu);
    m->nodes[node] = mine;
    placed.insert(placed.end(), mine.begin(), mine.end());
    std::sort(placed.begin(), placed.end());
  }
  if (placed.empty()) (m->nodes.empty() ? m->nodes[0] : m->nodes.begin()->second) = online;
}

// Packages as the siblings lists give them; a processor with none is in
// the package of the others of its physical_package_id, else its core's,
// else the first. Two sockets may share an id (ia64) and every id may be -1
// (s390), so the id is the last resort.
void ReadPackages(const Tree& tree, const Cpus& online, Machine* m) {
  std::map<int, int> of;  // processor to package
  std::map<long, int> byId;
  int count = 0;
  for (const Processor& p : m->cpus) {
    if (of.count(p.cpu)) continue;
    const std::string topo = kCpu + ("cpu" + std::to_string(p.cpu)) + "/topology/";
    Cpus siblings;
    if (tree.Set(topo + "package_cpus_list", topo + "package_cpus", &siblings) ||
        tree.Set(topo + "core_siblings_list", topo + "core_siblings", &siblings)) {
      of[p.cpu] = count;
      for (int cpu : Within(siblings, online))
        if (!of.count(cpu)) of[cpu] = count;
      count++;
    } else if (p.packageId >= 0) {
      auto known = byId.find(p.packageId);
      of[p.cpu] = known != byId.end() ? known->second : (byId[p.packageId] = count++);
    }
  }
  for (const Cpus& core : m->cores) {
    int known = -1;
    for (int cpu : core)
      if (known < 0 && of.count(cpu)) known = of[cpu];
    for (int cpu : core)
      if (!of.count(cpu)) of[cpu] = known >= 0 ? known : 0;
  }
  for (Processor& p : m->cpus) p.package = of.count(p.cpu) ? of[p.cpu] : 0;
}

bool ReadMachine(const char* root, Machine* m) {
  Tree tree(root);
  Cpus online;
  if (!tree.List(std::string(kCpu) + "online", &online)) online = OnlineByFolder(tree);
  if (online.empty()) return false;
  if (!tree.List(std::string(kCpu) + "present", &m->presentList)) m->presentList = online;
  for (int cpu : online)
    if (!Has(m->presentList, cpu))
      m->presentList.insert(std::upper_bound(m->presentList.begin(), m->presentList.end(), cpu), cpu);
  for (int cpu : online) {
    Processor p;
    p.cpu = cpu;
    const std::string topo = kCpu + ("cpu" + std::to_string(cpu)) + "/topology/";
    if (!tree.Number(topo + "physical_package_id", &p.packageId) || p.packageId < 0) p.packageId = -1;
    if (!tree.Number(topo + "die_id", &p.die) || p.die < 0) p.die = -1;
    if (!tree.Number(topo + "core_id", &p.coreId) || p.coreId < 0) p.coreId = -1;
    m->cpus.push_back(p);
  }
  ReadCores(tree, online, m);
  ReadPackages(tree, online, m);
  ReadCaches(tree, online, m);
  ReadClasses(tree, m);
  ReadNodes(tree, online, m);
  return true;
}

// The groups the processors fall in, each with its part of the mask.
std::vector<GROUP_AFFINITY> Masks(const Cpus& cpus) {
  std::vector<GROUP_AFFINITY> out;
  for (int cpu : cpus) {
    WORD group = static_cast<WORD>(cpu / kWidth);
    if (out.empty() || out.back().Group != group) {
      GROUP_AFFINITY a;
      memset(&a, 0, sizeof a);
      a.Group = group;
      out.push_back(a);
    }
    out.back().Mask |= KAFFINITY{1} << (cpu % kWidth);
  }
  return out;
}

class Records {
 public:
  void Processor(LOGICAL_PROCESSOR_RELATIONSHIP kind, const Cpus& cpus, BYTE flags, BYTE efficiency) {
    std::vector<GROUP_AFFINITY> masks = Masks(cpus);
    const size_t at = Start(kind, offsetof(PROCESSOR_RELATIONSHIP, GroupMask) + masks.size() * sizeof(GROUP_AFFINITY));
    PROCESSOR_RELATIONSHIP* r = &Record(at)->Processor;
    r->Flags = flags;
    r->EfficiencyClass = efficiency;
    r->GroupCount = static_cast<WORD>(masks.size());
    memcpy(r->GroupMask, masks.data(), masks.size() * sizeof(GROUP_AFFINITY));
  }
  // Nodes and caches in the form of Windows 11 and Server 2022, one record
  // over all its groups: a reader then cannot take one cache for two.
  void Node(long number, const Cpus& cpus) {
    std::vector<GROUP_AFFINITY> masks = Masks(cpus);
    const size_t at = Start(RelationNumaNode, offsetof(NUMA_NODE_RELATIONSHIP, GroupMasks) +
                                                  std::max<size_t>(1, masks.size()) * sizeof(GROUP_AFFINITY));
    NUMA_NODE_RELATIONSHIP* r = &Record(at)->NumaNode;
    r->NodeNumber = static_cast<DWORD>(number);
    r->GroupCount = static_cast<WORD>(masks.size());
    memcpy(r->GroupMasks, masks.data(), masks.size() * sizeof(GROUP_AFFINITY));
  }
  void CacheOf(const Cache& c) {
    std::vector<GROUP_AFFINITY> masks = Masks(c.cpus);
    const size_t at =
        Start(RelationCache, offsetof(CACHE_RELATIONSHIP, GroupMasks) + masks.size() * sizeof(GROUP_AFFINITY));
    CACHE_RELATIONSHIP* r = &Record(at)->Cache;
    r->Level = static_cast<BYTE>(c.level);
    r->Associativity = static_cast<BYTE>(c.ways);
    r->LineSize = static_cast<WORD>(c.line);
    r->CacheSize = static_cast<DWORD>(std::min<unsigned long long>(c.bytes, 0xFFFFFFFFull));
    r->Type = c.type;
    r->GroupCount = static_cast<WORD>(masks.size());
    memcpy(r->GroupMasks, masks.data(), masks.size() * sizeof(GROUP_AFFINITY));
  }
  void Groups(const Cpus& present, const Cpus& online) {
    const int count = (present.back() / kWidth) + 1;
    const size_t at =
        Start(RelationGroup, offsetof(GROUP_RELATIONSHIP, GroupInfo) + count * sizeof(PROCESSOR_GROUP_INFO));
    GROUP_RELATIONSHIP* r = &Record(at)->Group;
    r->MaximumGroupCount = r->ActiveGroupCount = static_cast<WORD>(count);
    for (int cpu : present) r->GroupInfo[cpu / kWidth].MaximumProcessorCount++;
    for (int cpu : online) {
      PROCESSOR_GROUP_INFO& g = r->GroupInfo[cpu / kWidth];
      g.ActiveProcessorCount++;
      g.ActiveProcessorMask |= KAFFINITY{1} << (cpu % kWidth);
    }
  }
  const std::vector<BYTE>& bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
  size_t Start(LOGICAL_PROCESSOR_RELATIONSHIP kind, size_t body) {
    size_t size = offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor) + body;
    size = std::max(size, sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX));
    size = (size + alignof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX) - 1) &
           ~(alignof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX) - 1);
    const size_t at = bytes_.size();
    bytes_.resize(at + size, 0);
    Record(at)->Relationship = kind;
    Record(at)->Size = static_cast<DWORD>(size);
    return at;
  }
  SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX* Record(size_t at) {
    return reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(bytes_.data() + at);
  }
};

// The processors of each distinct key, in the order of the keys.
template <class Key>
std::vector<Cpus> By(const Machine& m, Key key) {
  std::map<decltype(key(m.cpus[0])), Cpus> groups;
  for (const Processor& p : m.cpus) groups[key(p)].push_back(p.cpu);
  std::vector<Cpus> out;
  for (auto& g : groups) out.push_back(g.second);
  return out;
}

void Build(const Machine& m, LOGICAL_PROCESSOR_RELATIONSHIP kind, Records* out) {
  const bool all = kind == RelationAll;
  if (all || kind == RelationProcessorCore)
    for (const Cpus& core : m.cores) {
      int efficiency = 0;
      for (const Processor& p : m.cpus)
        if (Has(core, p.cpu)) efficiency = std::max(efficiency, p.efficiency);
      out->Processor(RelationProcessorCore, core, core.size() > 1 ? LTP_PC_SMT : 0, static_cast<BYTE>(efficiency));
    }
  if (all || kind == RelationNumaNode)
    for (const auto& node : m.nodes) out->Node(node.first, node.second);
  if (all || kind == RelationCache)
    for (const Cache& c : m.caches) out->CacheOf(c);
  if (all || kind == RelationProcessorPackage)
    for (const Cpus& cpus : By(m, [](const Processor& p) { return p.package; }))
      out->Processor(RelationProcessorPackage, cpus, 0, 0);
  if (all || kind == RelationProcessorDie)
    for (const Cpus& cpus : By(m, [](const Processor& p) { return std::make_pair(p.package, p.die); }))
      out->Processor(RelationProcessorDie, cpus, 0, 0);
  if (all || kind == RelationGroup) {
    Cpus online;
    for (const Processor& p : m.cpus) online.push_back(p.cpu);
    out->Groups(m.presentList, online);
  }
}

}  // namespace
}  // namespace qv

BOOL QvLogicalProcessorInformationAt(const char* root, LOGICAL_PROCESSOR_RELATIONSHIP relation,
                                     PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length) {
  if (!length || (relation > RelationProcessorDie && relation != RelationAll)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  qv::Machine machine;
  if (!qv::ReadMachine(root, &machine)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  qv::Records records;
  qv::Build(machine, relation, &records);
  const DWORD need = static_cast<DWORD>(records.bytes().size());
  if (!buf || *length < need) {
    *length = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buf, records.bytes().data(), need);
  *length = need;
  return TRUE;
}

BOOL GetLogicalProcessorInformationEx(LOGICAL_PROCESSOR_RELATIONSHIP relation,
                                      PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length) {
  return QvLogicalProcessorInformationAt("/", relation, buf, length);
}
