// A cpuset control group of a test's own, for the tests of a process that
// its control group confines.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace qvtest {

// A cpuset control group of the test's own, removed with its scope: in the
// unified tree where its cpuset controller is on for children, else in the
// version-1 cpuset tree. Empty name where neither can be had (not root).
class CpusetGroup {
 public:
  explicit CpusetGroup(const std::string& cpus) {
    if (geteuid() != 0) return;
    std::ifstream info("/proc/self/mountinfo");
    std::string v1, v2;
    for (std::string line; std::getline(info, line);) {
      std::istringstream in(line);
      std::vector<std::string> f;
      for (std::string w; in >> w;) f.push_back(w);
      size_t dash = 0;
      while (dash < f.size() && f[dash] != "-") dash++;
      if (dash < 5 || dash + 3 >= f.size() || f[3] != "/") continue;
      const bool on = Read(f[4] + "/cgroup.subtree_control").find("cpuset") != std::string::npos;
      if (f[dash + 1] == "cgroup2" && v2.empty() && on) v2 = f[4];
      if (f[dash + 1] == "cgroup" && v1.empty() && ("," + f[dash + 3] + ",").find(",cpuset,") != std::string::npos)
        v1 = f[4];
    }
    version = v2.empty() ? 1 : 2;
    const std::string mount = v2.empty() ? v1 : v2;
    if (mount.empty()) return;
    const std::string dir = mount + "/qvtest-" + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0755) != 0) return;
    name = dir;
    // Version 1 takes no task before its processors and memory nodes are set.
    if (version == 1) Write("cpuset.mems", Read(mount + "/cpuset.mems"));
    if (!SetCpus(cpus)) name.clear(), rmdir(dir.c_str());
  }
  ~CpusetGroup() {
    // Its tasks have ended by now; an ended one may take a moment to leave.
    if (!name.empty()) qvtest::PollUntil([&] { return rmdir(name.c_str()) == 0; }, 10000);
  }
  bool SetCpus(const std::string& cpus) { return Write("cpuset.cpus", cpus); }
  bool Add(pid_t pid) { return Write("cgroup.procs", std::to_string(pid)); }

  std::string name;
  int version = 0;

 private:
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
  }
  bool Write(const char* leaf, const std::string& text) {
    std::ofstream out(name + "/" + leaf);
    out << text << std::endl;
    return static_cast<bool>(out);
  }
};

}  // namespace qvtest
