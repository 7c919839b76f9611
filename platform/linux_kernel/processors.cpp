#include "platform/linux_kernel/processors.h"

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/cpu_list_reader.h"
#include "platform/linux/testing.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/proc_text.h"

namespace qv {

void Processors::Add(int cpu) {
  if (cpu < 0 || cpu >= kMost) return;
  const size_t w = static_cast<size_t>(cpu / kBits);
  if (w >= words.size()) words.resize(w + 1, 0);
  words[w] |= 1ul << (cpu % kBits);
}

bool Processors::Empty() const {
  for (unsigned long w : words)
    if (w) return false;
  return true;
}

int Processors::Count() const {
  int n = 0;
  for (unsigned long w : words) n += __builtin_popcountl(w);
  return n;
}

int Processors::Highest() const {
  for (size_t w = words.size(); w-- > 0;)
    if (words[w]) return static_cast<int>(w) * kBits + (kBits - 1 - __builtin_clzl(words[w]));
  return -1;
}

std::vector<int> Processors::List() const {
  std::vector<int> out;
  for (size_t w = 0; w < words.size(); ++w)
    for (unsigned long bits = words[w]; bits; bits &= bits - 1)
      out.push_back(static_cast<int>(w) * kBits + __builtin_ctzl(bits));
  return out;
}

void Processors::Or(const Processors& other) {
  if (other.words.size() > words.size()) words.resize(other.words.size(), 0);
  for (size_t w = 0; w < other.words.size(); ++w) words[w] |= other.words[w];
}

void Processors::And(const Processors& other) {
  for (size_t w = 0; w < words.size(); ++w) words[w] &= other.Word(w);
}

bool Processors::Contains(const Processors& other) const {
  for (size_t w = 0; w < other.words.size(); ++w)
    if (other.words[w] & ~Word(w)) return false;
  return true;
}

namespace {

// The bytes the kernel's sets need, settled at the first call from the
// possible processors (nr_cpu_ids is one past the highest), in whole words
// as the kernel wants them; grown, to one word at least, when a read is
// refused as too small (a kernel whose ids outgrew what /sys said).
std::atomic<size_t> kernelBytes{0};

size_t BytesFor(long ids) {
  const size_t words = ids <= 0 ? 0 : static_cast<size_t>((ids + Processors::kBits - 1) / Processors::kBits);
  return words * sizeof(unsigned long);
}

size_t PossibleBytes() {
  std::string list;
  Processors possible;
  if (ReadSmallFile("/sys/devices/system/cpu/possible", &list) &&
      ReadProcessorList(list.data(), list.size(), &possible) > 0)
    return BytesFor(possible.Highest() + 1);
  return BytesFor(std::max(1L, sysconf(_SC_NPROCESSORS_CONF)));
}

// While a stand-in count is set, the sizes start from it instead.
std::atomic<bool> standIn{false};

}  // namespace

size_t KernelSetBytes() {
  size_t bytes = kernelBytes.load(std::memory_order_relaxed);
  if (bytes || standIn.load(std::memory_order_relaxed)) return bytes;
  bytes = PossibleBytes();
  size_t none = 0;
  if (!kernelBytes.compare_exchange_strong(none, bytes)) bytes = none;
  return bytes;
}

bool ReadAffinity(pid_t tid, Processors* set) {
  const size_t kMostBytes = Processors::kMost / 8;
  for (size_t bytes = KernelSetBytes();;) {
    set->words.resize(bytes / sizeof(unsigned long));
    if (sched_getaffinity(tid, bytes, reinterpret_cast<cpu_set_t*>(set->words.data())) == 0) return true;
    // EINVAL: fewer bits than the kernel's processor ids.
    if (errno != EINVAL || bytes >= kMostBytes) return false;
    const size_t grown = std::min(kMostBytes, std::max(sizeof(unsigned long), 2 * bytes));
    size_t was = bytes;
    while (was < grown && !kernelBytes.compare_exchange_weak(was, grown)) {
    }
    bytes = std::max(grown, was);
  }
}

bool WriteAffinity(pid_t tid, const Processors& set) {
  return sched_setaffinity(tid, set.words.size() * sizeof(unsigned long),
                           reinterpret_cast<const cpu_set_t*>(set.words.data())) == 0;
}

int ReadProcessorList(const char* text, size_t n, Processors* set) {
  CpuListReader list(text, text + n, false);
  int taken = 0;
  unsigned long long first, last;
  // What follows the last item (the kernel's newline) is left unread.
  do {
    if (!list.Item(~0ull, &first, &last)) break;
    for (unsigned long long cpu = first; cpu <= last && cpu < Processors::kMost; ++cpu)
      if (!set->Has(static_cast<int>(cpu))) {
        set->Add(static_cast<int>(cpu));
        ++taken;
      }
  } while (list.Comma());
  return taken;
}

std::shared_ptr<const Machine> ReadMachineProcessors() {
  auto m = std::make_shared<Machine>();
  std::string list;
  if (!ReadSmallFile("/sys/devices/system/cpu/online", &list) ||
      ReadProcessorList(list.data(), list.size(), &m->online) == 0) {
    long n = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    for (long cpu = 0; cpu < n && cpu < Processors::kMost; ++cpu) m->online.Add(static_cast<int>(cpu));
  }
  if (!ReadSmallFile("/sys/devices/system/cpu/present", &list) ||
      ReadProcessorList(list.data(), list.size(), &m->present) == 0)
    m->present = m->online;
  m->present.Or(m->online);  // a processor brought online between the two readings
  m->groups = m->present.Highest() / Processors::kBits + 1;
  return m;
}

std::shared_ptr<const Machine> RecentMachine() {
  static std::mutex lock;
  static std::shared_ptr<const Machine> machine;
  static std::chrono::steady_clock::time_point read;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> g(lock);
  if (!machine || now - read > std::chrono::milliseconds(100)) {
    machine = ReadMachineProcessors();
    read = now;
  }
  return machine;
}

DWORD_PTR MaskOfSet(const Processors& set) { return set.Mask(); }

DWORD_PTR OnlineProcessorMask(DWORD* count, Processors* all) {
  std::shared_ptr<const Machine> m = ReadMachineProcessors();
  const DWORD_PTR mask = m->online.Mask();
  if (count) *count = static_cast<DWORD>(__builtin_popcountll(mask));
  if (all) *all = m->online;
  return mask;
}

DWORD_PTR RecentOnlineProcessorMask() { return RecentMachine()->online.Mask(); }

void ProcessorsToSet(DWORD_PTR mask, DWORD_PTR system, const Processors& online, Processors* set) {
  if (mask == system) {
    *set = online;
    return;
  }
  set->words.assign(1, static_cast<unsigned long>(mask));
}

DWORD SetEveryThread(pid_t pid, const Processors& set) {
  std::set<pid_t> done;
  std::vector<pid_t> tids;
  bool anySet = false, refused = false, denied = false;
  for (;;) {
    if (!ListThreads(pid, &tids)) break;
    bool fresh = false;
    for (pid_t tid : tids) {
      if (!done.insert(tid).second) continue;
      fresh = true;
      if (WriteAffinity(tid, set)) {
        anySet = true;
      } else if (errno != ESRCH) {  // ESRCH: the thread ended meanwhile
        refused = true;
        denied = denied || errno == EPERM;
      }
    }
    if (!fresh) break;
  }
  if (!anySet || refused) return anySet || denied ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
  return 0;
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

bool ConfinedProcessors(pid_t pid, Processors* set) {
  std::string list;
  if (!ReadConfinement(pid, &list)) return false;
  set->words.clear();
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

void OwnProcessors(const Machine& machine, Processors* own) {
  *own = machine.online;
  Processors allowed;
  // Never none: a group whose processors went offline is the kernel's to mend.
  if (!ConfinedProcessors(0, &allowed)) return;
  allowed.And(machine.online);
  if (!allowed.Empty()) *own = allowed;
}

DWORD_PTR OwnProcessorMask(DWORD* count) {
  Processors own;
  OwnProcessors(*ReadMachineProcessors(), &own);
  const DWORD_PTR mask = own.Mask();
  if (count) *count = static_cast<DWORD>(__builtin_popcountll(mask));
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

void QvSetKernelProcessorIds(long ids) {
  qv::standIn = ids >= 0;
  qv::kernelBytes = ids >= 0 ? qv::BytesFor(ids) : qv::PossibleBytes();
}

size_t QvKernelSetBytes(void) { return qv::KernelSetBytes(); }

// SetProcessDefaultCpuSets here sets every thread's own mask.
BOOL DefaultCpuSetsBindThreads(void) { return TRUE; }
