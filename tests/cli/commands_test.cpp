// The command line's set words and --list's set field on a machine of the
// test's own: "Kernel32.dll" stood in by one whose processor map is read
// from a tree of /sys in the scratch folder (two threads of a performance
// core, two efficiency cores).
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "tests/support/scratch.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "process/affinity.h"
#include "rules/container.h"

namespace {

std::string root;

BOOL MapOfTree(LOGICAL_PROCESSOR_RELATIONSHIP relation, PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length) {
  return QvLogicalProcessorInformationAt(root.c_str(), relation, buf, length);
}

class SetWords : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the folder is used.
    if (HasFatalFailure()) return;
    root = Path("machine");
    const std::string cpu = "machine/sys/devices/system/cpu/";
    std::filesystem::create_directories(Path(cpu));
    std::filesystem::create_directories(Path("machine/sys/devices/cpu_core"));
    std::filesystem::create_directories(Path("machine/sys/devices/cpu_atom"));
    Put(Path(cpu + "online"), "0-3\n");
    Put(Path("machine/sys/devices/cpu_core/cpus"), "0-1\n");
    Put(Path("machine/sys/devices/cpu_atom/cpus"), "2-3\n");
    // One entry per processor: 0 and 1 name each other as threads of one core, 2 and 3 are alone.
    // One thread per core is therefore 0, 2 and 3, mask 0xD.
    const char* siblings[] = {"0-1", "0-1", "2", "3"};
    for (int i = 0; i < 4; ++i) {
      const std::string t = cpu + "cpu" + std::to_string(i) + "/topology/";
      std::filesystem::create_directories(Path(t));
      Put(Path(t + "core_cpus_list"), std::string(siblings[i]) + "\n");
    }
    static const QvExport exports[] = {{"GetLogicalProcessorInformationEx", Export(MapOfTree)}};
    QvStandInModule("Kernel32.dll", exports, 1);
  }
  void TearDown() override {
    QvClearStandIn("Kernel32.dll");
    EnteredScratch::TearDown();
  }
  // What ListRules (or another command) writes to standard output.
  std::string Listed(int* status, const std::function<int()>& command = ListRules) {
    // Text already buffered must leave before descriptor 1 is redirected, or it would end up in
    // the captured file.
    fflush(stdout);
    int saved = dup(1);
    FILE* f = fopen(Path("out").c_str(), "w");
    dup2(fileno(f), 1);
    *status = command();
    // The command's own text is pushed into the file while descriptor 1 still points there; after
    // the next line it would go to the real output.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    fclose(f);
    return Get(Path("out"));
  }
};

// 000D has bits 0, 2 and 3, hence "0,2-3". Mask 1 is half of the performance core and equals no
// set, so its line ends without a fourth field.
TEST_F(SetWords, ListNamesTheSetARuleEquals) {
  Put(Path("data.txt"), "/opt/a|0003\r\n/opt/b|000D\r\n/opt/c|0001\r\n");
  int status = -1;
  std::string out = Listed(&status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("/opt/a\t0-1\t0x3\tperformance\n/opt/b\t0,2-3\t0xd\tone-per-core\n/opt/c\t0\t0x1\n", out);
}

// --status names the set too, in its text and in its JSON.
TEST_F(SetWords, StatusNamesTheSetARuleEquals) {
  Put(Path("data.txt"), "/opt/qv-none/a|0003\r\n/opt/qv-none/c|0001\r\n");
  for (bool json : {false, true}) {
    Options options;
    options.action = Options::kStatus;
    options.json = json;
    int status = -1;
    std::string out = Listed(&status, [&] { return ShowStatus(options); });
    // Each form is also checked for the absence of the other: the text line must be missing from
    // the JSON and the JSON fields from the text.
    EXPECT_EQ(!json, out.find("/opt/qv-none/a  CPU 0-1 = performance: not running") != std::string::npos) << out;
    EXPECT_EQ(json, out.find("\"cpus\":\"0-1\",\"cpus_here\":\"0-1\",\"set\":\"performance\"") != std::string::npos)
        << out;
    EXPECT_EQ(std::string::npos, out.find("CPU 0 = ")) << "processor 0 alone is no set here: " << out;
  }
}

TEST_F(SetWords, SetTakesWordsAndLists) {
  struct {
    const char* cpus;
    DWORD mask;  // 0: refused
  } cases[] = {{"performance", 0x3}, {"efficiency,0", 0x5 | 0x8}, {"one-per-core", 0xD}, {"0-1", 0x3},
               {"cache:0", 0},       {"performance,,", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cpus);
    char prog[] = "quorvane", set[] = "--set", path[] = "/opt/a";
    std::string cpus = c.cpus;
    char* argv[] = {prog, set, path, cpus.data(), nullptr};
    Options options;
    bool ok = ParseOptions(4, argv, &options);
    EXPECT_EQ(c.mask != 0, ok);
    if (ok) {
      EXPECT_EQ(c.mask, options.mask);
    }
  }
}

// The same commands on 4 096 processors: 2 packages of 1 024 cores of two
// threads (core c holds 2c and 2c+1), 8 nodes of 512, a level-3 cache per
// 64. The rules' processors here are this machine's own.
class FourThousand : public SetWords {
 protected:
  // The tree is written once for the suite: some 50 000 files.
  static void SetUpTestSuite() {
    tree_ = qvtest::MakeTempDir("qv-4096-");
    auto put = [](const std::string& rel, const std::string& text) {
      std::filesystem::path p = std::filesystem::path(tree_) / rel;
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p) << text << "\n";
    };
    auto range = [](int first, int count) { return std::to_string(first) + "-" + std::to_string(first + count - 1); };
    const std::string sys = "sys/devices/system/";
    put(sys + "cpu/online", "0-4095");
    put(sys + "cpu/present", "0-4095");
    for (int cpu = 0; cpu < 4096; ++cpu) {
      const std::string c = sys + "cpu/cpu" + std::to_string(cpu) + "/";
      put(c + "topology/physical_package_id", std::to_string(cpu / 2048));
      put(c + "topology/core_id", std::to_string((cpu / 2) % 1024));
      put(c + "topology/core_cpus_list", range(cpu & ~1, 2));
      put(c + "topology/package_cpus_list", range(cpu / 2048 * 2048, 2048));
      put(c + "cache/index3/level", "3");
      put(c + "cache/index3/type", "Unified");
      put(c + "cache/index3/size", "32768K");
      put(c + "cache/index3/shared_cpu_list", range(cpu / 64 * 64, 64));
    }
    for (int node = 0; node < 8; ++node)
      put(sys + "node/node" + std::to_string(node) + "/cpulist", range(node * 512, 512));
  }
  static void TearDownTestSuite() { qvtest::RemoveTree(tree_); }
  void SetUp() override {
    SetWords::SetUp();
    if (HasFatalFailure()) return;
    root = tree_;
    // The commands read the rules into the one list, which earlier tests filled.
    std::lock_guard<std::mutex> hold(containerLock);
    while (container.GetCount() > 0) container.Del(0);
  }
  static std::string tree_;
};
std::string FourThousand::tree_;

TEST_F(FourThousand, MapShowsEveryProcessor) {
  int status = -1;
  std::string out = Listed(&status, PrintMap);
  EXPECT_EQ(0, status);
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(4097u, lines);
  EXPECT_EQ(0u, out.find("cpu\tpackage\tcore\tthread\tclass\tcache\tsize\tnode\tgroup\n"));
  // Each with its processor group, 64 processors a group.
  for (const char* line : {"\n0\t0\t0\t0\t-\t0\t32MB\t0\t0\n", "\n64\t0\t32\t0\t-\t1\t32MB\t0\t1\n",
                           "\n2049\t1\t1024\t1\t-\t32\t32MB\t4\t32\n", "\n4095\t1\t2047\t1\t-\t63\t32MB\t7\t63\n"})
    EXPECT_NE(std::string::npos, out.find(line)) << line;
}

// Each rule with what it names over every processor, its value as stored,
// and the set it equals there.
TEST_F(FourThousand, ListShowsEveryProcessorOfEachRule) {
  Put(Path("data.txt"),
      "/opt/a|@node:7\r\n/opt/b|@0-7,64-71\r\n/opt/c|0003\r\n/opt/d|@cache:99\r\n/opt/e|@package:0,4095\r\n"
      "/opt/f|@cache:1\r\n");
  int status = -1;
  std::string out = Listed(&status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(
      "/opt/a\t3584-4095\t@node:7\tnode:7\n"
      "/opt/b\t0-7,64-71\t@0-7,64-71\n"
      "/opt/c\t0-1\t0x3\n"
      "/opt/d\t-\t@cache:99\n"
      "/opt/e\t0-2047,4095\t@package:0,4095\n"
      "/opt/f\t64-127\t@cache:1\tcache:1\n",
      out);
}

// --status in text and JSON: the rule as written, what it names over every
// processor, and what of it this machine has.
TEST_F(FourThousand, StatusShowsEveryProcessorAndEachRulesState) {
  const CpuSet system = GetSystemProcessors();
  ASSERT_FALSE(system.Empty());
  ASSERT_LT(system.Highest(), 3584) << "this machine has node:7's processors";
  Put(Path("data.txt"), "/opt/qv-none/a|@node:7\r\n/opt/qv-none/b|@0,64-71\r\n/opt/qv-none/c|@cache:99\r\n");
  Options options;
  options.action = Options::kStatus;
  int status = -1;
  std::string out = Listed(&status, [&] { return ShowStatus(options); });
  const bool zero = system.Has(0);
  EXPECT_NE(
      std::string::npos,
      out.find("/opt/qv-none/a  @node:7  CPU 3584-4095 = node:7 (here none: CPU 3584-4095 not here): not running"))
      << out;
  if (zero) {
    EXPECT_NE(std::string::npos, out.find("/opt/qv-none/b  @0,64-71  CPU 0,64-71 (here 0: CPU 64-71 not here)")) << out;
  }
  EXPECT_NE(std::string::npos,
            out.find("/opt/qv-none/c  @cache:99  CPU none (here none: this machine has level-3 cache groups 0 to 63, "
                     "no 'cache:99')"))
      << out;
  options.json = true;
  out = Listed(&status, [&] { return ShowStatus(options); });
  EXPECT_NE(std::string::npos,
            out.find("\"rule\":\"@node:7\",\"cpus\":\"3584-4095\",\"cpus_here\":\"\",\"set\":\"node:7\","
                     "\"set_state\":\"none-here\",\"set_why\":\"CPU 3584-4095 not here\""))
      << out;
  if (zero) {
    EXPECT_NE(std::string::npos, out.find("\"rule\":\"@0,64-71\",\"cpus\":\"0,64-71\",\"cpus_here\":\"0\","
                                          "\"set_state\":\"partly-here\""))
        << out;
  }
  EXPECT_NE(std::string::npos, out.find("\"rule\":\"@cache:99\",\"cpus\":\"\",\"cpus_here\":\"\","
                                        "\"set_state\":\"none-here\""))
      << out;
}

}  // namespace
