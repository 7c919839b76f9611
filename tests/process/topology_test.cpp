// The processor map read from trees of /sys written as the kernel writes
// them, through the layer's records into the program's map and its sets;
// and the map of this machine's own /sys.
#include "process/topology.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "process/status.h"
#include "rules/at_rule.h"
#include "rules/mydata.h"
#include "tests/support/scratch.h"
#include "util/cpulist.h"

namespace {

// Each builder below fills a SysTree rooted at the fixture's scratch folder, and the layer then
// reads that folder in place of the real root. The methods are const because only the disk
// changes, so a temporary SysTree can be passed to a builder.
class SysTree {
 public:
  explicit SysTree(std::string root) : root_(std::move(root)) {}
  // Parent folders are made on demand, so builders may write files in any order. A second write to
  // the same path replaces the first. ASSERT_TRUE leaves only this function: a failed open marks
  // the test failed, but the builder carries on.
  void File(const std::string& rel, const std::string& text) const {
    std::filesystem::path p = std::filesystem::path(root_) / rel;
    std::filesystem::create_directories(p.parent_path());
    FILE* f = fopen(p.c_str(), "w");
    ASSERT_TRUE(f) << p;
    fputs((text + "\n").c_str(), f);
    fclose(f);
  }
  void Folder(const std::string& rel) const { std::filesystem::create_directories(std::filesystem::path(root_) / rel); }
  static std::string Cpu(int cpu) { return "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/"; }
  // A null list leaves its file out, which is a different case for the reader from a file with an
  // empty line.
  void Lists(const char* online, const char* present) const {
    if (online) File("sys/devices/system/cpu/online", online);
    if (present) File("sys/devices/system/cpu/present", present);
  }
  // The sibling list goes out under both its newer and its older file name, with the same text.
  // Broken writes the two by hand, so that they can disagree.
  void Topology(int cpu, int package, int core, const std::string& siblings, int die = 0) const {
    const std::string t = Cpu(cpu) + "topology/";
    File(t + "physical_package_id", std::to_string(package));
    File(t + "die_id", std::to_string(die));
    File(t + "core_id", std::to_string(core));
    File(t + "core_cpus_list", siblings);
    File(t + "thread_siblings_list", siblings);
  }
  // The index only names the folder; the level comes from its own file. Broken relies on this when
  // it puts a level-3 cache in index0.
  void Cache(int cpu, int index, int level, const char* type, const char* size, const std::string& shared) const {
    const std::string c = Cpu(cpu) + "cache/index" + std::to_string(index) + "/";
    File(c + "level", std::to_string(level));
    File(c + "type", type);
    File(c + "size", size);
    File(c + "shared_cpu_list", shared);
    File(c + "ways_of_associativity", "8");
    File(c + "coherency_line_size", "64");
  }
  void Node(int node, const char* cpus) const {
    File("sys/devices/system/node/node" + std::to_string(node) + "/cpulist", cpus);
  }

 private:
  std::string root_;
};

std::string L(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }

// 6 performance cores of two threads (0-11), 8 efficiency cores (12-19) in
// two clusters of four sharing a level-2 cache; one level-3 cache.
void HybridLaptop(const SysTree& t) {
  t.Lists("0-19", "0-19");
  t.File("sys/devices/cpu_core/cpus", "0-11");
  t.File("sys/devices/cpu_atom/cpus", "12-19");
  for (int cpu = 0; cpu < 20; ++cpu) {
    bool big = cpu < 12;
    std::string own = big ? L(cpu & ~1, cpu | 1) : std::to_string(cpu);
    t.Topology(cpu, 0, big ? (cpu / 2) * 4 : 8 + cpu,
               big ? std::to_string(cpu & ~1) + "-" + std::to_string(cpu | 1) : own);
    t.Cache(cpu, 0, 1, "Data", big ? "48K" : "32K",
            big ? std::to_string(cpu & ~1) + "-" + std::to_string(cpu | 1) : own);
    t.Cache(cpu, 1, 1, "Instruction", "32K", big ? std::to_string(cpu & ~1) + "-" + std::to_string(cpu | 1) : own);
    t.Cache(cpu, 2, 2, "Unified", big ? "1280K" : "2048K",
            big        ? std::to_string(cpu & ~1) + "-" + std::to_string(cpu | 1)
            : cpu < 16 ? "12-15"
                       : "16-19");
    t.Cache(cpu, 3, 3, "Unified", "18432K", "0-19");
  }
  t.Node(0, "0-19");
}

// 8 cores of two threads, core i holding processors i and i+8; cores 0-3
// share 32 MB, cores 4-7 share 96 MB.
void TwoCacheDesktop(const SysTree& t) {
  t.Lists("0-15", "0-15");
  for (int cpu = 0; cpu < 16; ++cpu) {
    int core = cpu % 8;
    t.Topology(cpu, 0, core, L(core, core + 8));
    t.Cache(cpu, 0, 1, "Data", "32K", L(core, core + 8));
    // 32768K is 32 MB and 98304K is 96 MB. The expected map gives the larger cache group 0
    // although its processors have the higher numbers, so processor 0 is in group 1.
    t.Cache(cpu, 3, 3, "Unified", core < 4 ? "32768K" : "98304K", core < 4 ? "0-3,8-11" : "4-7,12-15");
  }
  t.Node(0, "0-15");
}

// Two packages of 4 cores of two threads, one node and one level-3 cache each.
void TwoNodeServer(const SysTree& t) {
  t.Lists("0-15", "0-15");
  for (int cpu = 0; cpu < 16; ++cpu) {
    // Processor 12 has first = 12 % 8 = 4 and package 4 / 4 = 1, so its siblings are 4 and 12. Its
    // core id is 12 % 4 = 0, the same as processor 0's in the other package; the map must still
    // count it as core 4.
    int package = (cpu % 8) / 4, first = cpu % 8;
    t.Topology(cpu, package, cpu % 4, L(first, first + 8));
    t.Cache(cpu, 3, 3, "Unified", "16M", package ? "4-7,12-15" : "0-3,8-11");
  }
  t.Node(0, "0-3,8-11");
  t.Node(1, "4-7,12-15");
}

// 4 cores of two threads with 3, 6 and 7 offline: their folders hold no
// topology, and the lists of the others still name them.
void Offline(const SysTree& t) {
  t.Lists("0-2,4-5", "0-7");
  for (int cpu : {0, 1, 2, 4, 5}) {
    // Processor 2 names 2 and 3 as siblings though 3 is offline. The one-per-core set must
    // therefore come out as 0,2,4, and the cache shared by 0-7 as only 0-2,4-5.
    t.Topology(cpu, 0, cpu / 2, L(cpu & ~1, cpu | 1));
    t.Cache(cpu, 3, 3, "Unified", "8192K", "0-7");
  }
  for (int cpu : {3, 6, 7}) t.File(SysTree::Cpu(cpu) + "online", "0");
  t.Node(0, "0-7");
}

// No online list (the folders say it: 3 is offline), no node folder, a
// processor with no topology, lists that are not lists, a file that is a
// folder, a cache size that is no size; one hybrid mark without the other.
void Broken(const SysTree& t) {
  for (int cpu : {0, 1, 2, 3}) t.Folder(SysTree::Cpu(cpu));
  t.File(SysTree::Cpu(3) + "online", "0");
  // With core_cpus_list unreadable as a list, the older file has to supply the pair 1-2. The
  // expected map shows it: processors 1 and 2 are threads 0 and 1 of core 1.
  t.File(SysTree::Cpu(1) + "topology/core_cpus_list", "x");
  t.File(SysTree::Cpu(1) + "topology/thread_siblings_list", "1-2");
  // A folder where a file belongs can't be read as a number; processor 1 is still expected in
  // package 0.
  t.Folder(SysTree::Cpu(1) + "topology/physical_package_id");
  t.File(SysTree::Cpu(2) + "topology/physical_package_id", "0");
  t.File(SysTree::Cpu(2) + "topology/core_cpus_list", "1-2");
  // The list claims processors 0 to 2, but the size is no number, so this cache must not count:
  // processor 0 ends with no cache group, and 1 and 2 belong to the 4 MB one.
  t.Cache(0, 0, 3, "Unified", "junk", "0-2");
  t.Cache(2, 0, 3, "Unified", "4096K", "1-2");
  // There is no matching list for the other kind of core, and only processor 0 has a capacity.
  // Neither is enough to sort processors, so the class column stays "-" and "performance" means
  // all of 0-2.
  t.File("sys/devices/cpu_core/cpus", "0-1");
  t.File(SysTree::Cpu(0) + "cpu_capacity", "1024");
}

// Two clusters told apart by capacity alone, no level-3 cache.
void Capacities(const SysTree& t) {
  t.Lists("0-7", "0-7");
  for (int cpu = 0; cpu < 8; ++cpu) {
    t.Topology(cpu, 0, cpu, std::to_string(cpu));
    // The higher capacity marks the performance cores, so 4-7 are expected in that class and 0-3
    // in efficiency.
    t.File(SysTree::Cpu(cpu) + "cpu_capacity", cpu < 4 ? "446" : "1024");
    t.Cache(cpu, 0, 2, "Unified", "512K", cpu < 4 ? "0-3" : "4-7");
  }
}

// 40 processors: node 1 is all past 31.
void Wide(const SysTree& t) {
  t.Lists("0-39", "0-39");
  // 40 processors don't fit a 32-bit mask. The map keeps them all, but sets are cut to 0-31, and
  // node 1 (32-39) has nothing left and is refused.
  for (int cpu = 0; cpu < 40; ++cpu) t.Topology(cpu, cpu / 32, cpu, std::to_string(cpu));
  t.Node(0, "0-31");
  t.Node(1, "32-39");
}

// Processors as the kernel's hexadecimal maps write them: words of 32 bits,
// most significant first, as many as width bits need, the first as many
// digits wide as its bits need.
std::string Hex(const std::vector<int>& cpus, int width) {
  std::vector<unsigned> words((width + 31) / 32, 0);
  for (int cpu : cpus) words[cpu / 32] |= 1u << (cpu % 32);
  const int top = width % 32 ? width % 32 : 32;
  std::string out;
  char word[16];
  for (size_t i = words.size(); i-- > 0;) {
    const bool first = i + 1 == words.size();
    snprintf(word, sizeof word, "%s%0*x", first ? "" : ",", first ? (top + 3) / 4 : 8, words[i]);
    out += word;
  }
  return out;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> out;
  for (int cpu = first; cpu <= last; ++cpu) out.push_back(cpu);
  return out;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One package of 8 cores of two threads (core i: i and i+8), split in two
// nodes with a level-3 cache each, as a processor set to show its halves
// as nodes does.
void SplitPackage(const SysTree& t) {
  t.Lists("0-15", "0-15");
  for (int cpu = 0; cpu < 16; ++cpu) {
    int core = cpu % 8;
    t.Topology(cpu, 0, core, L(core, core + 8));
    t.Cache(cpu, 3, 3, "Unified", "16384K", core < 4 ? "0-3,8-11" : "4-7,12-15");
  }
  t.Node(0, "0-3,8-11");
  t.Node(1, "4-7,12-15");
}

// Single-thread cores of five capacities in two clusters: small ones
// (718, 731) at 0-4 and 10-14, big ones (997, 1017, 1024) at 5-9 and 15-19.
void FiveCapacities(const SysTree& t) {
  t.Lists("0-19", "0-19");
  for (int cpu = 0; cpu < 20; ++cpu) {
    const bool big = cpu % 10 >= 5;
    const char* capacity = !big ? (cpu % 2 ? "731" : "718") : cpu == 19 ? "1024" : cpu % 2 ? "1017" : "997";
    t.Topology(cpu, 0, cpu, std::to_string(cpu));
    t.File(SysTree::Cpu(cpu) + "cpu_capacity", capacity);
    t.Cache(cpu, 0, 2, "Unified", big ? "1024K" : "256K", std::to_string(cpu));
  }
  t.Node(0, "0-19");
}

// 80 processors: 2 packages of 20 cores of two threads, core c holding c and
// c+40, so each package's node and level-3 cache span processors 63 and 64.
void EightyAcross64(const SysTree& t) {
  t.Lists("0-79", "0-79");
  const char* package[] = {"0-19,40-59", "20-39,60-79"};
  for (int cpu = 0; cpu < 80; ++cpu) {
    int core = cpu % 40, p = core / 20;
    t.Topology(cpu, p, core % 20, L(core, core + 40));
    t.Cache(cpu, 3, 3, "Unified", "32768K", package[p]);
  }
  t.Node(0, package[0]);
  t.Node(1, package[1]);
}

// 8 sockets of two single-thread cores whose physical_package_id is -1, as
// s390 writes it; only the siblings lists tell the sockets.
void PackageIdUnknown(const SysTree& t) {
  t.Lists("0-15", "0-15");
  for (int cpu = 0; cpu < 16; ++cpu) {
    t.Topology(cpu, -1, cpu % 2, std::to_string(cpu));
    const std::string socket = L(cpu & ~1, cpu | 1);
    t.File(SysTree::Cpu(cpu) + "topology/package_cpus_list", socket);
    t.File(SysTree::Cpu(cpu) + "topology/core_siblings_list", socket);
  }
  t.Node(0, "0-15");
}

// 2 sockets of 2 cores of two threads that share physical_package_id 0 and
// core ids, with core_siblings_list the only list of the socket (ia64).
void PackageIdShared(const SysTree& t) {
  t.Lists("0-7", "0-7");
  for (int cpu = 0; cpu < 8; ++cpu) {
    t.Topology(cpu, 0, (cpu / 2) % 2, L(cpu & ~1, cpu | 1));
    t.File(SysTree::Cpu(cpu) + "topology/core_siblings_list", cpu < 4 ? "0-3" : "4-7");
  }
  t.Node(0, "0-7");
}

// A kernel that writes the hexadecimal maps only: 40 processors, 2 packages
// of 10 cores of two threads (core c holds c and c+20), a node and a
// level-3 cache each.
void HexMapsOnly(const SysTree& t) {
  t.Lists("0-39", "0-39");
  const std::vector<int> package[] = {Range(0, 9) + Range(20, 29), Range(10, 19) + Range(30, 39)};
  for (int cpu = 0; cpu < 40; ++cpu) {
    int core = cpu % 20, p = core / 10;
    const std::string topo = SysTree::Cpu(cpu) + "topology/";
    t.File(topo + "physical_package_id", std::to_string(p));
    t.File(topo + "core_id", std::to_string(core % 10));
    t.File(topo + "thread_siblings", Hex({core, core + 20}, 40));
    t.File(topo + "core_siblings", Hex(package[p], 40));
    const std::string c = SysTree::Cpu(cpu) + "cache/index3/";
    t.File(c + "level", "3");
    t.File(c + "type", "Unified");
    t.File(c + "size", "16384K");
    t.File(c + "shared_cpu_map", Hex(package[p], 40));
  }
  for (int p = 0; p < 2; ++p)
    t.File("sys/devices/system/node/node" + std::to_string(p) + "/cpumap", Hex(package[p], 40));
}

// Node 0 is offline, with no folder; node 1 lists processors 0-3 of 0-7.
void NodeOffline(const SysTree& t) {
  t.Lists("0-7", "0-7");
  for (int cpu = 0; cpu < 8; ++cpu) t.Topology(cpu, 0, cpu, std::to_string(cpu));
  t.File("sys/devices/system/node/online", "1");
  t.File("sys/devices/system/node/possible", "0-1");
  t.Node(1, "0-3");
}

// Processor 100000 beside 0-3.
void FarNumber(const SysTree& t) {
  t.Lists("0-3,100000", "0-3,100000");
  for (int cpu : {0, 1, 2, 3, 100000}) t.Topology(cpu, 0, cpu, std::to_string(cpu));
  t.Node(0, "0-3,100000");
}

// 4 096 processors: 2 packages of 1 024 cores of two threads (core c holds
// 2c and 2c+1), 8 nodes of 512 processors, a level-3 cache per 64.
void FourThousand(const SysTree& t) {
  t.Lists("0-4095", "0-4095");
  auto range = [](int first, int count) { return std::to_string(first) + "-" + std::to_string(first + count - 1); };
  for (int cpu = 0; cpu < 4096; ++cpu) {
    t.Topology(cpu, cpu / 2048, (cpu / 2) % 1024, L(cpu & ~1, cpu | 1));
    t.File(SysTree::Cpu(cpu) + "topology/package_cpus_list", range(cpu / 2048 * 2048, 2048));
    t.Cache(cpu, 3, 3, "Unified", "32768K", range(cpu / 64 * 64, 64));
  }
  for (int node = 0; node < 8; ++node)
    t.File("sys/devices/system/node/node" + std::to_string(node) + "/cpulist", range(node * 512, 512));
}

// 160 processors: 80 cores of two threads (core c holds c and c+80), node 0
// the cores 0-39, node 1 the cores 40-79, a level-3 cache each.
void OneSixty(const SysTree& t) {
  t.Lists("0-159", "0-159");
  for (int cpu = 0; cpu < 160; ++cpu) {
    int core = cpu % 80;
    t.Topology(cpu, core / 40, core, L(core, core + 80));
    t.Cache(cpu, 3, 3, "Unified", "32768K", core < 40 ? "0-39,80-119" : "40-79,120-159");
  }
  t.Node(0, "0-39,80-119");
  t.Node(1, "40-79,120-159");
}

struct SetCase {
  const char* text;
  const char* expect;  // the processors, or "!" and words of the refusal
};

struct MapCase {
  const char* name;
  std::function<void(const SysTree&)> build;
  std::vector<const char*> map;  // lines of MapText that must be there, the header left out
  size_t processors;
  std::vector<SetCase> sets;
  const char* named;              // SetWords, joined by spaces
  std::vector<int> allowed = {};  // where this copy is confined: its processors
  std::vector<int> absent = {};   // processors the map must not hold
  const char* note = nullptr;     // ConfinementNote
  // Over every processor (the CpuSet forms): sets, and SetWordsAll; none
  // given, only that they agree with the masks on processors 0 to 31.
  std::vector<SetCase> wide = {};
  const char* namedAll = nullptr;
};

const std::vector<MapCase>& MapCases() {
  static const std::vector<MapCase> cases = {
      {"hybrid laptop",
       HybridLaptop,
       {"0\t0\t0\t0\tperformance\t0\t18MB\t0",  "1\t0\t0\t1\tperformance\t0\t18MB\t0",
        "2\t0\t1\t0\tperformance\t0\t18MB\t0",  "3\t0\t1\t1\tperformance\t0\t18MB\t0",
        "4\t0\t2\t0\tperformance\t0\t18MB\t0",  "5\t0\t2\t1\tperformance\t0\t18MB\t0",
        "6\t0\t3\t0\tperformance\t0\t18MB\t0",  "7\t0\t3\t1\tperformance\t0\t18MB\t0",
        "8\t0\t4\t0\tperformance\t0\t18MB\t0",  "9\t0\t4\t1\tperformance\t0\t18MB\t0",
        "10\t0\t5\t0\tperformance\t0\t18MB\t0", "11\t0\t5\t1\tperformance\t0\t18MB\t0",
        "12\t0\t6\t0\tefficiency\t0\t18MB\t0",  "13\t0\t7\t0\tefficiency\t0\t18MB\t0",
        "14\t0\t8\t0\tefficiency\t0\t18MB\t0",  "15\t0\t9\t0\tefficiency\t0\t18MB\t0",
        "16\t0\t10\t0\tefficiency\t0\t18MB\t0", "17\t0\t11\t0\tefficiency\t0\t18MB\t0",
        "18\t0\t12\t0\tefficiency\t0\t18MB\t0", "19\t0\t13\t0\tefficiency\t0\t18MB\t0"},
       20,
       {{"performance", "0-11"},
        {"Efficiency", "12-19"},
        {"one-per-core", "0,2,4,6,8,10,12-19"},
        {"performance, 19", "0-11,19"},
        {"cache:0", "0-19"},
        {"cache:1", "!cache groups 0 to 0"},
        {"package:0", "0-19"},
        {"node:1", "!nodes 0,"},
        {"fast", "!no processor set"},
        {"performance,", "!bad processor list"}},
       "performance efficiency one-per-core"},
      {"desktop with two caches",
       TwoCacheDesktop,
       {"0\t0\t0\t0\t-\t1\t32MB\t0", "4\t0\t4\t0\t-\t0\t96MB\t0", "8\t0\t0\t1\t-\t1\t32MB\t0",
        "15\t0\t7\t1\t-\t0\t96MB\t0"},
       16,
       {{"cache:0", "4-7,12-15"},
        {"cache:1", "0-3,8-11"},
        {"one-per-core", "0-7"},
        {"performance", "0-15"},
        {"efficiency", "0-15"},
        {"cache:0,0", "0,4-7,12-15"}},
       "one-per-core cache:0 cache:1"},
      {"two-node server",
       TwoNodeServer,
       {"0\t0\t0\t0\t-\t0\t16MB\t0", "4\t1\t4\t0\t-\t1\t16MB\t1", "11\t0\t3\t1\t-\t0\t16MB\t0",
        "12\t1\t4\t1\t-\t1\t16MB\t1"},
       16,
       {{"node:1", "4-7,12-15"},
        {"node:0", "0-3,8-11"},
        {"package:1", "4-7,12-15"},
        {"package:2", "!packages 0 to 1"},
        {"node:1,one-per-core", "0-7,12-15"}},
       "one-per-core cache:0 cache:1 node:0 node:1 package:0 package:1"},
      {"processors offline",
       Offline,
       {"0\t0\t0\t0\t-\t0\t8MB\t0", "1\t0\t0\t1\t-\t0\t8MB\t0", "2\t0\t1\t0\t-\t0\t8MB\t0", "4\t0\t2\t0\t-\t0\t8MB\t0",
        "5\t0\t2\t1\t-\t0\t8MB\t0"},
       5,
       {{"one-per-core", "0,2,4"}, {"cache:0", "0-2,4-5"}},
       "one-per-core"},
      {"files missing or unreadable",
       Broken,
       {"0\t0\t0\t0\t-\t-\t-\t0", "1\t0\t1\t0\t-\t0\t4MB\t0", "2\t0\t1\t1\t-\t0\t4MB\t0"},
       3,
       {{"one-per-core", "0-1"}, {"performance", "0-2"}, {"cache:0", "1-2"}},
       "one-per-core cache:0"},
      {"capacities, no level-3 cache",
       Capacities,
       {"0\t0\t0\t0\tefficiency\t-\t-\t0", "4\t0\t4\t0\tperformance\t-\t-\t0"},
       8,
       {{"performance", "4-7"}, {"efficiency", "0-3"}, {"cache:0", "!no level-3 cache"}},
       "performance efficiency"},
      {"wider than a mask",
       Wide,
       {"31\t0\t31\t0\t-\t-\t-\t0", "32\t1\t32\t0\t-\t-\t-\t1", "39\t1\t39\t0\t-\t-\t-\t1"},
       40,
       {{"node:1", "!none of processors 0 to 31"}, {"node:0", "0-31"}, {"package:0", "0-31"}, {"one-per-core", "0-31"}},
       "",
       {},
       {},
       nullptr,
       {{"node:1", "32-39"}, {"package:1", "32-39"}, {"node:1,0", "0,32-39"}, {"one-per-core", "0-39"}},
       "node:0 node:1 package:0 package:1"},
      {"a package split in two nodes",
       SplitPackage,
       {"0\t0\t0\t0\t-\t0\t16MB\t0", "4\t0\t4\t0\t-\t1\t16MB\t1", "12\t0\t4\t1\t-\t1\t16MB\t1"},
       16,
       {{"node:1", "4-7,12-15"}, {"node:0", "0-3,8-11"}, {"package:0", "0-15"}, {"package:1", "!packages 0 to 0"}},
       "one-per-core cache:0 cache:1 node:0 node:1"},
  };
  return cases;
}

// Shapes of real machines' trees that maps once got wrong.
const std::vector<MapCase>& RealMachineCases() {
  static const std::vector<MapCase> cases = {
      {"cores of five capacities in two classes",
       FiveCapacities,
       {"0\t0\t0\t0\tefficiency\t-\t-\t0", "1\t0\t1\t0\tefficiency\t-\t-\t0", "5\t0\t5\t0\tperformance\t-\t-\t0",
        "6\t0\t6\t0\tperformance\t-\t-\t0", "14\t0\t14\t0\tefficiency\t-\t-\t0", "19\t0\t19\t0\tperformance\t-\t-\t0"},
       20,
       {{"performance", "5-9,15-19"}, {"efficiency", "0-4,10-14"}},
       "performance efficiency"},
      {"nodes and caches across processors 63 and 64",
       EightyAcross64,
       {"45\t0\t5\t1\t-\t0\t32MB\t0", "63\t1\t23\t1\t-\t1\t32MB\t1", "64\t1\t24\t1\t-\t1\t32MB\t1",
        "65\t1\t25\t1\t-\t1\t32MB\t1", "79\t1\t39\t1\t-\t1\t32MB\t1"},
       80,
       {{"cache:1", "20-31"}, {"cache:2", "!cache groups 0 to 1"}, {"node:1", "20-31"}, {"package:1", "20-31"}},
       "cache:0 cache:1 node:0 node:1 package:0 package:1",
       {},
       {},
       nullptr,
       {{"cache:1", "20-39,60-79"}, {"node:0", "0-19,40-59"}, {"one-per-core", "0-39"}},
       "one-per-core cache:0 cache:1 node:0 node:1 package:0 package:1"},
      {"package ids of -1",
       PackageIdUnknown,
       {"0\t0\t0\t0\t-\t-\t-\t0", "3\t1\t3\t0\t-\t-\t-\t0", "15\t7\t15\t0\t-\t-\t-\t0"},
       16,
       {{"package:7", "14-15"}, {"package:1", "2-3"}, {"package:8", "!packages 0 to 7"}},
       "package:0 package:1 package:2 package:3 package:4 package:5 package:6 package:7"},
      {"two sockets of one package id",
       PackageIdShared,
       {"3\t0\t1\t1\t-\t-\t-\t0", "4\t1\t2\t0\t-\t-\t-\t0"},
       8,
       {{"package:1", "4-7"}, {"package:0", "0-3"}, {"one-per-core", "0,2,4,6"}},
       "one-per-core package:0 package:1"},
      {"hexadecimal maps only",
       HexMapsOnly,
       {"0\t0\t0\t0\t-\t0\t16MB\t0", "20\t0\t0\t1\t-\t0\t16MB\t0", "30\t1\t10\t1\t-\t1\t16MB\t1",
        "39\t1\t19\t1\t-\t1\t16MB\t1"},
       40,
       {{"cache:1", "10-19,30-31"}, {"node:1", "10-19,30-31"}, {"package:1", "10-19,30-31"}, {"one-per-core", "0-19"}},
       "one-per-core cache:0 cache:1 node:0 node:1 package:0 package:1"},
      {"a node offline",
       NodeOffline,
       {"0\t0\t0\t0\t-\t-\t-\t1", "3\t0\t3\t0\t-\t-\t-\t1", "4\t0\t4\t0\t-\t-\t-\t-"},
       8,
       {{"node:1", "0-3"}, {"node:0", "!NUMA nodes 1, no 'node:0'"}},
       "node:1"},
      {"a processor number far beyond the others",
       FarNumber,
       {"3\t0\t3\t0\t-\t-\t-\t0", "100000\t0\t4\t0\t-\t-\t-\t0"},
       5,
       {{"node:0", "0-3"}},
       ""},
  };
  return cases;
}

// A copy confined by its control group: the map and every set hold only the
// processors it may use, in the machine's numbering.
const std::vector<MapCase>& ConfinedCases() {
  static const std::vector<MapCase> cases = {
      {"hybrid laptop, efficiency cores alone",
       HybridLaptop,
       {"12\t0\t6\t0\tefficiency\t0\t18MB\t0", "19\t0\t13\t0\tefficiency\t0\t18MB\t0"},
       8,
       {{"efficiency", "12-19"},
        {"one-per-core", "12-19"},
        {"cache:0", "12-19"},
        {"performance",
         "!none of processors 0 to 31 that Quorvane may use: it is confined to CPU 12-19 by its control group"},
        {"performance,12", "!confined to CPU 12-19"},
        {"12-13", "12-13"}},
       "",
       Range(12, 19),
       Range(0, 11),
       "confined to CPU 12-19 by its control group"},
      {"two-node server, node 1 alone",
       TwoNodeServer,
       {"4\t1\t4\t0\t-\t1\t16MB\t1", "12\t1\t4\t1\t-\t1\t16MB\t1"},
       8,
       {{"node:1", "4-7,12-15"},
        {"package:1", "4-7,12-15"},
        {"cache:1", "4-7,12-15"},
        {"one-per-core", "4-7"},
        {"node:0", "!confined to CPU 4-7,12-15"},
        {"package:0", "!none of processors 0 to 31 that Quorvane may use"},
        {"node:2", "!NUMA nodes 0,1, no 'node:2'"}},
       "one-per-core",
       {12, 4, 13, 5, 14, 6, 15, 7},
       Range(0, 3) + Range(8, 11),
       "confined to CPU 4-7,12-15 by its control group"},
      {"second threads of some cores",
       TwoCacheDesktop,
       {"4\t0\t4\t0\t-\t0\t96MB\t0", "8\t0\t0\t1\t-\t1\t32MB\t0"},
       6,
       {{"one-per-core", "4-5,8-11"}, {"cache:1", "8-11"}, {"cache:0", "4-5"}},
       "cache:0 cache:1",
       {4, 5, 8, 9, 10, 11, 40, 41},
       {0, 1, 2, 3, 6, 7, 12, 13, 14, 15},
       "confined to CPU 4-5,8-11 by its control group"},
      {"160 processors, 64 to 127 allowed",
       OneSixty,
       {"64\t1\t64\t0\t-\t1\t32MB\t1", "79\t1\t79\t0\t-\t1\t32MB\t1", "80\t0\t0\t1\t-\t0\t32MB\t0",
        "127\t1\t47\t1\t-\t1\t32MB\t1"},
       64,
       {{"node:0",
         "!none of processors 0 to 31 that Quorvane may use: it is confined to CPU 64-127 by its control group"},
        {"one-per-core", "!confined to CPU 64-127"},
        {"package:1", "!confined to CPU 64-127"}},
       "",
       Range(64, 127),
       Range(0, 63) + Range(128, 159),
       "confined to CPU 64-127 by its control group",
       {{"node:0", "80-119"},
        {"package:1", "64-79,120-127"},
        {"one-per-core", "64-127"},
        {"cache:0", "80-119"},
        {"node:0,0-1", "0-1,80-119"}},
       "cache:0 cache:1 node:0 node:1 package:0 package:1"},
      {"allowed processors the machine does not have: the map stays whole",
       TwoNodeServer,
       {"0\t0\t0\t0\t-\t0\t16MB\t0", "15\t1\t7\t1\t-\t1\t16MB\t1"},
       16,
       {{"node:0", "0-3,8-11"}, {"one-per-core", "0-7"}},
       "one-per-core cache:0 cache:1 node:0 node:1 package:0 package:1",
       {16, 17, 200},
       {},
       ""},
  };
  return cases;
}

class MapTest : public qvtest::Scratch {
 protected:
  std::vector<BYTE> Records(LOGICAL_PROCESSOR_RELATIONSHIP kind, DWORD* error) {
    DWORD length = 0;
    *error = 0;
    if (QvLogicalProcessorInformationAt(dir_.c_str(), kind, nullptr, &length)) return {};
    *error = GetLastError();
    if (*error != ERROR_INSUFFICIENT_BUFFER) return {};
    std::vector<BYTE> buf(length);
    DWORD got = length;
    if (!QvLogicalProcessorInformationAt(
            dir_.c_str(), kind, reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buf.data()), &got)) {
      *error = GetLastError();
      return {};
    }
    *error = 0;
    EXPECT_EQ(length, got);
    return buf;
  }
  void Clean() {
    qvtest::RemoveTree(dir_);
    dir_ = qvtest::MakeTempDir("qv-test-");
  }

  void Check(const MapCase& c) {
    SCOPED_TRACE(c.name);
    Clean();
    c.build(SysTree(dir_));
    DWORD error = 0;
    std::vector<BYTE> records = Records(RelationAll, &error);
    ASSERT_EQ(0u, error);
    Topology map;
    ASSERT_TRUE(TopologyFromRecords(records.data(), static_cast<DWORD>(records.size()), &map));
    if (!c.allowed.empty()) ConfineTopology(&map, c.allowed);
    EXPECT_EQ(c.processors, map.cpus.size());
    EXPECT_EQ(c.note ? c.note : "", ConfinementNote(map));
    const std::string text = MapText(map);
    // A machine of several processor groups (64 processors each) has a
    // column for them; the cases' lines leave it out.
    const bool groups = map.cpus.back().cpu >= 64;
    EXPECT_EQ(0u, text.find(std::string("cpu\tpackage\tcore\tthread\tclass\tcache\tsize\tnode") +
                            (groups ? "\tgroup\n" : "\n")));
    for (const char* line : c.map) {
      const std::string group = groups ? "\t" + std::to_string(atoi(line) / 64) : "";
      EXPECT_NE(std::string::npos, text.find("\n" + std::string(line) + group + "\n")) << line << "\n" << text;
    }
    for (int cpu : c.absent)
      EXPECT_EQ(std::string::npos, text.find("\n" + std::to_string(cpu) + "\t")) << cpu << "\n" << text;
    for (const SetCase& s : c.sets) {
      SCOPED_TRACE(s.text);
      DWORD mask = 0;
      std::string why;
      bool ok = ParseProcessors(s.text, map, &mask, &why);
      if (s.expect[0] == '!') {
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string::npos, why.find(s.expect + 1)) << why;
      } else {
        EXPECT_TRUE(ok) << why;
        EXPECT_EQ(s.expect, FormatCpuList(mask, ","));
      }
    }
    std::string words;
    for (const std::string& w : SetWords(map)) words += (words.empty() ? "" : " ") + w;
    EXPECT_EQ(c.named, words);
    CheckWide(c, map);
  }

  // The CpuSet forms: the cases' own, and for every set word and case the
  // mask form's processors are the wide set's among 0 to 31.
  static void CheckWide(const MapCase& c, const Topology& map) {
    for (const SetCase& s : c.wide) {
      SCOPED_TRACE(std::string("wide ") + s.text);
      CpuSet set;
      std::string why;
      bool ok = ParseProcessors(s.text, map, &set, &why);
      if (s.expect[0] == '!') {
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string::npos, why.find(s.expect + 1)) << why;
      } else {
        EXPECT_TRUE(ok) << why;
        EXPECT_EQ(s.expect, FormatCpuSet(set));
      }
    }
    std::vector<std::string> all = SetWordsAll(map);
    if (c.namedAll) {
      std::string words;
      for (const std::string& w : all) words += (words.empty() ? "" : " ") + w;
      EXPECT_EQ(c.namedAll, words);
    }
    for (const SetCase& s : c.sets) {
      DWORD mask = 0;
      CpuSet set;
      std::string why;
      if (!ParseProcessors(s.text, map, &mask, &why)) continue;
      ASSERT_TRUE(ParseProcessors(s.text, map, &set, &why)) << s.text << ": " << why;
      EXPECT_EQ(mask, set.Low32()) << s.text;
    }
    const CpuSet every = MapProcessors(map);
    for (const std::string& w : all) {
      CpuSet set;
      std::string why;
      ASSERT_TRUE(NamedSet(map, w, &set, &why)) << w << ": " << why;
      EXPECT_TRUE(every.Contains(set)) << w;
      EXPECT_NE(every, set) << w;
      const std::string name = SetNameOf(map, set);
      CpuSet back;
      ASSERT_TRUE(NamedSet(map, name, &back, &why)) << name;
      EXPECT_EQ(set, back) << w << " named " << name;
    }
  }
};

TEST_F(MapTest, ReadsMapsAndSets) {
  for (const MapCase& c : MapCases()) Check(c);
}

TEST_F(MapTest, ReadsRealMachines) {
  for (const MapCase& c : RealMachineCases()) Check(c);
}

TEST_F(MapTest, ConfinedCopyHoldsItsOwnProcessors) {
  for (const MapCase& c : ConfinedCases()) Check(c);
}

// The map holds them all; the mask forms count processors 0 to 31, the
// CpuSet forms every one.
TEST_F(MapTest, ReadsFourThousandProcessors) {
  static const std::string evens = [] {
    std::string out;
    for (int cpu = 0; cpu < 4096; cpu += 2) out += (out.empty() ? "" : ",") + std::to_string(cpu);
    return out;
  }();
  static const std::string namedAll = [] {
    std::string out = "one-per-core";
    for (int i = 0; i < 64; ++i) out += " cache:" + std::to_string(i);
    for (int i = 0; i < 8; ++i) out += " node:" + std::to_string(i);
    return out + " package:0 package:1";
  }();
  MapCase c{"4 096 processors",
            FourThousand,
            {"0\t0\t0\t0\t-\t0\t32MB\t0", "1023\t0\t511\t1\t-\t15\t32MB\t1", "2048\t1\t1024\t0\t-\t32\t32MB\t4",
             "4095\t1\t2047\t1\t-\t63\t32MB\t7"},
            4096,
            {{"node:0", "0-31"},
             {"node:7", "!none of processors 0 to 31"},
             {"cache:63", "!none of processors 0 to 31"},
             {"cache:64", "!cache groups 0 to 63"},
             {"package:1", "!none of processors 0 to 31"},
             {"one-per-core", "0,2,4,6,8,10,12,14,16,18,20,22,24,26,28,30"}},
            "one-per-core"};
  c.wide = {{"node:0", "0-511"},
            {"node:7", "3584-4095"},
            {"cache:63", "4032-4095"},
            {"cache:1,cache:62", "64-127,3968-4031"},
            {"cache:64", "!cache groups 0 to 63"},
            {"package:1", "2048-4095"},
            {"package:0,4095", "0-2047,4095"},
            {"performance", "0-4095"},
            {"efficiency", "0-4095"},
            {"node:8", "!NUMA nodes 0,1,2,3,4,5,6,7, no 'node:8'"},
            {"one-per-core", evens.c_str()},
            {"0-7,8191", "0-7,8191"},
            {"8192", "!bad processor list"}};
  c.namedAll = namedAll.c_str();
  Check(c);
}

// One file of "@" rules for a fleet: on each machine's map every rule comes
// to that machine's own processors; a plain reader finds no rule in it.
TEST_F(MapTest, FleetRulesResolveOnEachMachine) {
  const std::string data =
      "/opt/fleet/render|@performance\r\n"
      "/opt/fleet/index|@efficiency\r\n"
      "/opt/fleet/build|@one-per-core\r\n"
      "/opt/fleet/db|@node:1\r\n"
      "/opt/fleet/cache|@cache:1\r\n"
      "/opt/fleet/mixed|@cache:0,0-1\r\n"
      "/opt/fleet/wide|@0-3,64-71\r\n"
      "/opt/fleet/far|@package:1,4000\r\n";
  const char* paths[] = {"/opt/fleet/render", "/opt/fleet/index", "/opt/fleet/build", "/opt/fleet/db",
                         "/opt/fleet/cache",  "/opt/fleet/mixed", "/opt/fleet/wide",  "/opt/fleet/far"};
  struct Machine {
    const char* name;
    std::function<void(const SysTree&)> build;
    std::vector<const char*> here;  // per rule: its processors here, "-" for none, "~" before a part
  } machines[] = {
      {"hybrid laptop", HybridLaptop, {"0-11", "12-19", "0,2,4,6,8,10,12-19", "-", "-", "0-19", "~0-3", "-"}},
      {"desktop with two caches",
       TwoCacheDesktop,
       {"0-15", "0-15", "0-7", "-", "0-3,8-11", "0-1,4-7,12-15", "~0-3", "-"}},
      {"two-node server",
       TwoNodeServer,
       {"0-15", "0-15", "0-7", "4-7,12-15", "4-7,12-15", "0-3,8-11", "~0-3", "~4-7,12-15"}},
  };
  for (const Machine& m : machines) {
    SCOPED_TRACE(m.name);
    Clean();
    m.build(SysTree(dir_));
    const std::string file = dir_ + "/data.txt";
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs(data.c_str(), f);
    fclose(f);
    MYDATA rules;
    ASSERT_TRUE(rules.Load(file.c_str()));
    EXPECT_EQ(0, rules.RuleCount()) << "a plain reader sees a rule";
    DWORD error = 0;
    std::vector<BYTE> records = Records(RelationAll, &error);
    Topology map;
    ASSERT_TRUE(TopologyFromRecords(records.data(), static_cast<DWORD>(records.size()), &map));
    const CpuSet system = MapProcessors(map);
    for (size_t i = 0; i < sizeof paths / sizeof paths[0]; ++i) {
      SCOPED_TRACE(paths[i]);
      EXPECT_EQ(0u, rules.Find(paths[i]));
      std::string text;
      ASSERT_TRUE(FindAtText(rules, paths[i], &text));
      const ResolvedSet r = ResolveAtText(text, map, system);
      const std::string want = m.here[i];
      if (want == "-") {
        EXPECT_EQ(SetState::kNoneHere, r.state) << FormatCpuSet(r.here);
        EXPECT_TRUE(r.here.Empty());
        EXPECT_FALSE(r.why.empty());
      } else if (want[0] == '~') {
        EXPECT_EQ(SetState::kPart, r.state) << r.why;
        EXPECT_EQ(want.substr(1), FormatCpuSet(r.here));
      } else {
        EXPECT_EQ(SetState::kHere, r.state) << r.why;
        EXPECT_EQ(want, FormatCpuSet(r.here));
      }
    }
  }
}

// What a box's tooltip says of its processor.
TEST_F(MapTest, DescribesProcessors) {
  struct {
    std::function<void(const SysTree&)> build;
    int cpu;
    const char* text;
  } cases[] = {
      {HybridLaptop, 5, "CPU 5: performance core 2, second thread; cache group 0, 18 MB; node 0"},
      {HybridLaptop, 12, "CPU 12: efficiency core 6; cache group 0, 18 MB; node 0"},
      {TwoCacheDesktop, 8, "CPU 8: core 0, second thread; cache group 1, 32 MB; node 0"},
      {TwoNodeServer, 12, "CPU 12: core 4, second thread; cache group 1, 16 MB; package 1; node 1"},
      {Broken, 0, "CPU 0: core 0; node 0"},
      {NodeOffline, 4, "CPU 4: core 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Clean();
    c.build(SysTree(dir_));
    DWORD error = 0;
    std::vector<BYTE> records = Records(RelationAll, &error);
    Topology map;
    ASSERT_TRUE(TopologyFromRecords(records.data(), static_cast<DWORD>(records.size()), &map));
    EXPECT_EQ(c.text, DescribeProcessor(map, c.cpu));
  }
}

// What the records themselves say of the laptop's cores, caches and group,
// and that a relation asked for alone brings its records alone.
TEST_F(MapTest, RecordsOfTheLaptop) {
  HybridLaptop(SysTree(dir_));
  DWORD error = 0;
  std::vector<BYTE> all = Records(RelationAll, &error);
  ASSERT_EQ(0u, error);
  int smtFast = 0, single = 0, other = 0, l3 = 0, l2 = 0, groups = 0;
  for (size_t at = 0; at < all.size();) {
    auto* r = reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(all.data() + at);
    // Records vary in length, so the loop steps by each one's Size. A zero would keep it in place
    // for good; the assertion ends the test first.
    ASSERT_GT(r->Size, 0u);
    if (r->Relationship == RelationProcessorCore) {
      // A higher EfficiencyClass means a faster core, so the two-thread performance cores are 1
      // and the single-thread efficiency cores 0. Any other mix is counted in other, which must
      // stay 0.
      if (r->Processor.Flags == LTP_PC_SMT && r->Processor.EfficiencyClass == 1) smtFast++;
      else if (r->Processor.Flags == 0 && r->Processor.EfficiencyClass == 0) single++;
      else other++;
    } else if (r->Relationship == RelationCache && r->Cache.Level == 3) {
      l3++;
      // 18432K is 18432 * 1024 bytes, the same as 18 << 20. The mask below has 20 bits set, one
      // for each of processors 0-19.
      EXPECT_EQ(18u << 20, r->Cache.CacheSize);
      EXPECT_EQ(KAFFINITY{0xFFFFF}, r->Cache.GroupMask.Mask);
    } else if (r->Relationship == RelationCache && r->Cache.Level == 2) {
      l2++;
    } else if (r->Relationship == RelationGroup) {
      groups++;
      EXPECT_EQ(1, r->Group.ActiveGroupCount);
      EXPECT_EQ(20, r->Group.GroupInfo[0].ActiveProcessorCount);
    }
    at += r->Size;
  }
  EXPECT_EQ(6, smtFast);
  EXPECT_EQ(8, single);
  EXPECT_EQ(0, other);
  EXPECT_EQ(1, l3);
  EXPECT_EQ(6 + 2, l2);
  EXPECT_EQ(1, groups);

  std::vector<BYTE> caches = Records(RelationCache, &error);
  ASSERT_EQ(0u, error);
  for (size_t at = 0; at < caches.size();) {
    auto* r = reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(caches.data() + at);
    EXPECT_EQ(RelationCache, r->Relationship);
    at += r->Size;
  }
  EXPECT_LT(caches.size(), all.size());
}

TEST_F(MapTest, OfflineProcessorsCountAsPresent) {
  Offline(SysTree(dir_));
  DWORD error = 0;
  std::vector<BYTE> group = Records(RelationGroup, &error);
  ASSERT_EQ(0u, error);
  auto* r = reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(group.data());
  EXPECT_EQ(8, r->Group.GroupInfo[0].MaximumProcessorCount);
  EXPECT_EQ(5, r->Group.GroupInfo[0].ActiveProcessorCount);
  // Bits 0, 1, 2, 4 and 5 give 1 + 2 + 4 + 16 + 32 = 0x37; the offline 3, 6 and 7 stay clear.
  EXPECT_EQ(KAFFINITY{0x37}, r->Group.GroupInfo[0].ActiveProcessorMask);
}

TEST_F(MapTest, NoProcessorsIsAnError) {
  DWORD length = 0;
  EXPECT_FALSE(QvLogicalProcessorInformationAt(dir_.c_str(), RelationAll, nullptr, &length));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_FALSE(
      QvLogicalProcessorInformationAt(dir_.c_str(), static_cast<LOGICAL_PROCESSOR_RELATIONSHIP>(9), nullptr, &length));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

// This machine: every online processor is in the map once, and a plain
// list needs no map.
TEST(ThisMachine, MapHoldsTheOnlineProcessors) {
  Topology map;
  DWORD error = 0;
  ASSERT_TRUE(ReadTopology(&map, &error)) << error;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // A processor listed twice would leave the mask below unchanged but raise this count, so the two
  // checks are needed together.
  EXPECT_EQ(info.dwNumberOfProcessors, map.cpus.size());
  DWORD_PTR seen = 0;
  // Shifting by the mask's width or more is undefined, so processors past it are left to the count
  // alone.
  for (const ProcessorPlace& p : map.cpus)
    if (p.cpu < static_cast<int>(sizeof seen * 8)) seen |= DWORD_PTR{1} << p.cpu;
  EXPECT_EQ(info.dwActiveProcessorMask, seen);
  DWORD mask = 0;
  std::string why;
  // This overload is handed no map, though one-per-core depends on the machine's cores. The added
  // 0 makes bit 0 certain whichever thread stands for its core.
  EXPECT_TRUE(ParseProcessors("one-per-core,0", &mask, &why)) << why;
  EXPECT_TRUE(mask & 1);
}

}  // namespace
