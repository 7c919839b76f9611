// The processor map from /sys, as GetLogicalProcessorInformationEx gives it.
// Terms: a processor is one the kernel numbers (a thread of a core); a core
// is the processors that share one, as the kernel lists its siblings; a
// cache is one instance, named by its level, kind and the processors that
// share it. Only online processors are in the map: an offline one has no
// topology to read, and no mask could give it to a process.
#include <dirent.h>
#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/proc_text.h"
#include "platform/win.h"

namespace qv {
namespace {

typedef std::vector<int> Cpus;  // ascending processor numbers

struct Cache {
  int level = 0;
  PROCESSOR_CACHE_TYPE type = CacheUnified;
  unsigned long long bytes = 0;
  int ways = 0, line = 0;
  Cpus cpus;
};

struct Processor {
  int cpu = 0;
  long package = -1, die = -1, coreId = -1;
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
    cpu_set_t set;
    CPU_ZERO(&set);
    if (!Text(rest, &text) || ReadProcessorList(text.data(), text.size(), &set) == 0) return false;
    cpus->clear();
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) cpus->push_back(cpu);
    return true;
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
    if (cpu >= CPU_SETSIZE) continue;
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
    if (!tree.List(topo + "core_cpus_list", &siblings) && !tree.List(topo + "thread_siblings_list", &siblings)) {
      // No lists: the processors that give the same package, die and core.
      if (p.coreId >= 0)
        for (const Processor& q : m->cpus)
          if (q.package == p.package && q.die == p.die && q.coreId == p.coreId) siblings.push_back(q.cpu);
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
      if (tree.List(at + "shared_cpu_list", &shared)) c.cpus = Within(shared, online);
      if (!Has(c.cpus, p.cpu)) c.cpus = {p.cpu};
      bool known = false;
      for (const Cache& k : m->caches)
        if (k.level == c.level && k.type == c.type && Has(k.cpus, p.cpu)) known = true;
      if (!known) m->caches.push_back(c);
    }
  }
}

// Hybrid parts name their two kinds of core; others may give each processor
// a capacity. Classes count up from 0, the slowest; all 0 where none differ.
void ReadClasses(const Tree& tree, Machine* m) {
  Cpus big, small;
  if (tree.List("sys/devices/cpu_core/cpus", &big) && tree.List("sys/devices/cpu_atom/cpus", &small)) {
    for (Processor& p : m->cpus) p.efficiency = Has(big, p.cpu) ? 1 : 0;
    return;
  }
  std::vector<long> capacities;
  for (Processor& p : m->cpus) {
    if (!tree.Number(kCpu + ("cpu" + std::to_string(p.cpu)) + "/cpu_capacity", &p.capacity)) return;
    capacities.push_back(p.capacity);
  }
  std::sort(capacities.begin(), capacities.end());
  capacities.erase(std::unique(capacities.begin(), capacities.end()), capacities.end());
  for (Processor& p : m->cpus)
    p.efficiency = static_cast<int>(std::min<size_t>(
        255, std::lower_bound(capacities.begin(), capacities.end(), p.capacity) - capacities.begin()));
}

// Every processor is in one node, as on Windows: one the nodes leave out
// goes to the first node, and with no node folder there is node 0 alone.
void ReadNodes(const Tree& tree, const Cpus& online, Machine* m) {
  Cpus placed;
  for (long node : Numbered(tree.Path("sys/devices/system/node/"), "node")) {
    Cpus cpus;
    tree.List("sys/devices/system/node/node" + std::to_string(node) + "/cpulist", &cpus);
    Cpus mine;
    for (int cpu : Within(cpus, online))
      if (!Has(placed, cpu)) mine.push_back(cpu);
    m->nodes[node] = mine;
    placed.insert(placed.end(), mine.begin(), mine.end());
    std::sort(placed.begin(), placed.end());
  }
  Cpus& first = m->nodes.empty() ? m->nodes[0] : m->nodes.begin()->second;
  for (int cpu : online)
    if (!Has(placed, cpu)) first.push_back(cpu);
  std::sort(first.begin(), first.end());
}

bool ReadMachine(const char* root, Machine* m) {
  Tree tree(root);
  Cpus online;
  if (!tree.List(std::string(kCpu) + "online", &online)) online = OnlineByFolder(tree);
  if (online.empty()) return false;
  if (!tree.List(std::string(kCpu) + "present", &m->presentList)) m->presentList = online;
  for (int cpu : online)
    if (!Has(m->presentList, cpu)) m->presentList.insert(std::upper_bound(m->presentList.begin(), m->presentList.end(), cpu), cpu);
  for (int cpu : online) {
    Processor p;
    p.cpu = cpu;
    const std::string topo = kCpu + ("cpu" + std::to_string(cpu)) + "/topology/";
    if (!tree.Number(topo + "physical_package_id", &p.package) || p.package < 0) p.package = -1;
    if (!tree.Number(topo + "die_id", &p.die) || p.die < 0) p.die = -1;
    if (!tree.Number(topo + "core_id", &p.coreId) || p.coreId < 0) p.coreId = -1;
    m->cpus.push_back(p);
  }
  ReadCores(tree, online, m);
  // A package that cannot be read is not a package of its own: it is its
  // core's, or else the first one known.
  long first = -1;
  for (const Processor& p : m->cpus)
    if (p.package >= 0 && (first < 0 || p.package < first)) first = p.package;
  for (const Cpus& core : m->cores) {
    long known = -1;
    for (int cpu : core)
      for (const Processor& p : m->cpus)
        if (p.cpu == cpu && p.package >= 0 && known < 0) known = p.package;
    for (Processor& p : m->cpus)
      if (Has(core, p.cpu) && p.package < 0) p.package = known >= 0 ? known : std::max(first, 0L);
  }
  ReadCaches(tree, online, m);
  ReadClasses(tree, m);
  ReadNodes(tree, online, m);
  return true;
}

const int kWidth = static_cast<int>(sizeof(KAFFINITY) * 8);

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
  void Node(long number, const Cpus& cpus) {
    std::vector<GROUP_AFFINITY> masks = Masks(cpus);
    const size_t at = Start(RelationNumaNode, sizeof(NUMA_NODE_RELATIONSHIP));
    Record(at)->NumaNode.NodeNumber = static_cast<DWORD>(number);
    if (!masks.empty()) Record(at)->NumaNode.GroupMask = masks[0];
  }
  void CacheOf(const Cache& c) {
    // One record per group the cache's processors fall in, as one record
    // can name one group only.
    for (const GROUP_AFFINITY& mask : Masks(c.cpus)) {
      const size_t at = Start(RelationCache, sizeof(CACHE_RELATIONSHIP));
      CACHE_RELATIONSHIP* r = &Record(at)->Cache;
      r->Level = static_cast<BYTE>(c.level);
      r->Associativity = static_cast<BYTE>(c.ways);
      r->LineSize = static_cast<WORD>(c.line);
      r->CacheSize = static_cast<DWORD>(std::min<unsigned long long>(c.bytes, 0xFFFFFFFFull));
      r->Type = c.type;
      r->GroupMask = mask;
    }
  }
  void Groups(const Cpus& present, const Cpus& online) {
    const int count = (present.back() / kWidth) + 1;
    const size_t at = Start(RelationGroup, offsetof(GROUP_RELATIONSHIP, GroupInfo) + count * sizeof(PROCESSOR_GROUP_INFO));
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
    size = (size + alignof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX) - 1) & ~(alignof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX) - 1);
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
