#include "platform/linux_kernel/processors.h"

#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cpu_list_reader.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/proc_text.h"

namespace qv {

DWORD_PTR MaskOfSet(const cpu_set_t& set) {
  // The set's first word holds processors 0 on, in bit order, and is as wide
  // as a mask; taken whole, as every thread of every ruled process comes here.
  static_assert(sizeof set.__bits[0] == sizeof(DWORD_PTR), "a mask is one word of a processor set");
  return static_cast<DWORD_PTR>(set.__bits[0]);
}

DWORD_PTR OnlineProcessorMask(DWORD* count, cpu_set_t* all) {
  cpu_set_t online;
  CPU_ZERO(&online);
  std::string list;
  if (!ReadSmallFile("/sys/devices/system/cpu/online", &list) ||
      ReadProcessorList(list.data(), list.size(), &online) == 0) {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n < 1) n = 1;
    for (long cpu = 0; cpu < n && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &online);
  }
  DWORD_PTR mask = MaskOfSet(online);
  if (count) *count = static_cast<DWORD>(__builtin_popcountll(mask));
  if (all) *all = online;
  return mask;
}

void ProcessorsToSet(DWORD_PTR mask, DWORD_PTR system, const cpu_set_t& online, cpu_set_t* set) {
  if (mask == system) {
    *set = online;
    return;
  }
  CPU_ZERO(set);
  for (unsigned cpu = 0; cpu < 8 * sizeof mask; ++cpu)
    if (mask & (DWORD_PTR{1} << cpu)) CPU_SET(cpu, set);
}

namespace {

// Where the cpuset controller's groups are: the mount, the group path it
// shows as its root, and the names of a group's processor files, best first.
struct CpusetTree {
  std::string mount, root;
  std::vector<std::string> leaves;
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

bool HasWord(const std::string& list, const char* word, char separator) {
  size_t n = strlen(word);
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(separator, at);
    if (end == std::string::npos) end = list.size();
    if (end - at == n && list.compare(at, n, word) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Mounts do not move under a running program: read once. /proc/PID/cpuset
// names the group in the version-1 cpuset tree where one is mounted, else
// in the unified tree, which confines only with its cpuset controller on.
CpusetTree FindCpusetTree() {
  CpusetTree v1, v2;
  std::string info;
  if (!ReadSmallFile("/proc/self/mountinfo", &info)) return v1;
  size_t at = 0;
  while (at < info.size()) {
    size_t end = info.find('\n', at);
    if (end == std::string::npos) end = info.size();
    std::vector<std::string> f = Fields(info.substr(at, end - at));
    at = end + 1;
    size_t dash = 0;
    while (dash < f.size() && f[dash] != "-") dash++;
    if (dash < 5 || dash + 3 >= f.size()) continue;
    const std::string& type = f[dash + 1];
    const std::string& options = f[dash + 3];
    if (type == "cgroup" && v1.mount.empty() && HasWord(options, "cpuset", ',')) {
      v1.mount = f[4];
      v1.root = f[3];
      if (HasWord(options, "noprefix", ',')) v1.leaves = {"effective_cpus", "cpus"};
      else v1.leaves = {"cpuset.effective_cpus", "cpuset.cpus"};
    } else if (type == "cgroup2" && v2.mount.empty()) {
      std::string controllers;
      if (ReadSmallFile((f[4] + "/cgroup.controllers").c_str(), &controllers)) {
        while (!controllers.empty() && controllers.back() == '\n') controllers.pop_back();
        if (HasWord(controllers, "cpuset", ' ')) {
          v2.mount = f[4];
          v2.root = f[3];
          v2.leaves = {"cpuset.cpus.effective"};
        }
      }
    }
  }
  return v1.mount.empty() ? v2 : v1;
}

}  // namespace

namespace {

// The text of the processor file of pid's cpuset group that names some,
// the best of the tree's files first; false where none confines it.
bool ReadConfinement(pid_t pid, std::string* list) {
  static const CpusetTree tree = FindCpusetTree();
  if (tree.mount.empty()) return false;
  char path[48];
  if (pid) ProcPath(path, pid, "cpuset");
  else strcpy(path, "/proc/self/cpuset");
  std::string group;
  if (!ReadSmallFile(path, &group)) return false;
  while (!group.empty() && group.back() == '\n') group.pop_back();
  if (group.empty() || group[0] != '/') return false;
  // A mount of a group below the tree's root shows that group as its root.
  if (tree.root != "/" && group.compare(0, tree.root.size(), tree.root) == 0) group.erase(0, tree.root.size());
  for (const std::string& leaf : tree.leaves) {
    std::string file = tree.mount + (group == "/" ? "" : group) + "/" + leaf;
    if (!ReadSmallFile(file.c_str(), list)) continue;
    // An empty set (a version-1 group not yet given processors) confines nobody.
    if (list->find_first_of("0123456789") != std::string::npos) return true;
  }
  return false;
}

// The numbers of a kernel's list, ascending, up to the last a processor
// record can name, so that a list of a wrong range costs no more than that.
std::vector<int> ListedProcessors(const std::string& text) {
  const unsigned long long kLast = 65535ull * 64 - 1;
  size_t end = text.size();
  while (end && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
  CpuListReader list(text.data(), text.data() + end, false);
  std::vector<int> out;
  unsigned long long first, last;
  do {
    if (!list.Item(~0ull, &first, &last)) break;
    for (unsigned long long cpu = first; cpu <= last && cpu <= kLast; ++cpu) out.push_back(static_cast<int>(cpu));
  } while (list.Comma());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

bool ConfinedProcessors(pid_t pid, cpu_set_t* set) {
  std::string list;
  if (!ReadConfinement(pid, &list)) return false;
  CPU_ZERO(set);
  return ReadProcessorList(list.data(), list.size(), set) > 0;
}

bool OwnConfinement(std::vector<int>* cpus) {
  cpus->clear();
  std::string list, online;
  if (!ReadConfinement(0, &list)) return false;
  const std::vector<int> allowed = ListedProcessors(list);
  std::vector<int> machine;
  if (ReadSmallFile("/sys/devices/system/cpu/online", &online)) machine = ListedProcessors(online);
  if (machine.empty()) return false;
  std::set_intersection(allowed.begin(), allowed.end(), machine.begin(), machine.end(), std::back_inserter(*cpus));
  // A group of every online processor confines nothing; one of none of them
  // is the kernel's to mend, as for the mask.
  if (cpus->empty() || cpus->size() == machine.size()) {
    cpus->clear();
    return false;
  }
  return true;
}

DWORD_PTR OwnProcessorMask(DWORD* count) {
  DWORD_PTR mask = OnlineProcessorMask(nullptr);
  cpu_set_t allowed;
  // Never none: a group whose processors went offline is the kernel's to mend.
  if (ConfinedProcessors(0, &allowed) && (mask & MaskOfSet(allowed))) mask &= MaskOfSet(allowed);
  if (count) *count = static_cast<DWORD>(__builtin_popcountll(mask));
  return mask;
}

DWORD_PTR RecentOnlineProcessorMask(cpu_set_t* all) {
  static std::mutex lock;
  static DWORD_PTR mask = 0;
  static cpu_set_t set;
  static std::chrono::steady_clock::time_point read;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> g(lock);
  if (!mask || now - read > std::chrono::milliseconds(100)) {
    mask = OnlineProcessorMask(nullptr, &set);
    read = now;
  }
  if (all) *all = set;
  return mask;
}

}  // namespace qv

BOOL GetOwnConfinement(DWORD* cpus, DWORD room, LPDWORD count) {
  if (!count || (room && !cpus)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<int> own;
  qv::OwnConfinement(&own);
  *count = static_cast<DWORD>(own.size());
  if (own.size() > room) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(own.begin(), own.end(), cpus);
  return TRUE;
}
