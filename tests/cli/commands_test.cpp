// The command line's set words and --list's set field on a machine of the
// test's own: "Kernel32.dll" stood in by one whose processor map is read
// from a tree of /sys in the scratch folder (two threads of a performance
// core, two efficiency cores).
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/linux/testing.h"
#include "tests/support/scratch.h"
#include "cli/commands.h"
#include "cli/options.h"

namespace {

std::string root;

BOOL MapOfTree(LOGICAL_PROCESSOR_RELATIONSHIP relation, PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length) {
  return QvLogicalProcessorInformationAt(root.c_str(), relation, buf, length);
}

class SetWords : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    if (HasFatalFailure()) return;
    root = Path("machine");
    const std::string cpu = "machine/sys/devices/system/cpu/";
    std::filesystem::create_directories(Path(cpu));
    std::filesystem::create_directories(Path("machine/sys/devices/cpu_core"));
    std::filesystem::create_directories(Path("machine/sys/devices/cpu_atom"));
    Put(Path(cpu + "online"), "0-3\n");
    Put(Path("machine/sys/devices/cpu_core/cpus"), "0-1\n");
    Put(Path("machine/sys/devices/cpu_atom/cpus"), "2-3\n");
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
    fflush(stdout);
    int saved = dup(1);
    FILE* f = fopen(Path("out").c_str(), "w");
    dup2(fileno(f), 1);
    *status = command();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    fclose(f);
    return Get(Path("out"));
  }
};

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

}  // namespace
