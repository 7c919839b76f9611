// Processor groups and CPU sets on Linux. Terms: group g is processors 64g
// to 64g+63 (a KAFFINITY's width, a word of the kernel's sets); a CPU set is
// one online processor, its id 0x100 plus its number. A thread's affinity
// here may span groups, as one of Windows 11 may; a process's CPU sets are
// the union of its threads' affinities, none while that is every online
// processor (no assignment).
#include <errno.h>
#include <string.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/linux_kernel/handles.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/process.h"
#include "platform/linux_kernel/process_object.h"
#include "platform/linux_kernel/processors.h"
#include "platform/linux_kernel/rights.h"
#include "platform/win.h"

namespace qv {
namespace {

constexpr int kWidth = Processors::kBits;
constexpr DWORD kFirstId = 0x100;

class OsThread : public KernelObject {
 public:
  OsThread(pid_t tid, DWORD access) : tid_(tid), access_(access) {}
  pid_t tid() const { return tid_; }
  bool Allows(DWORD any) const { return (access_ & any) != 0; }

 private:
  pid_t tid_;
  DWORD access_;
};

// The CPU sets of a machine: one per online processor, ascending, with what
// the map says of its core, last-level cache and node.
struct CpuSets {
  Processors online, own;
  std::vector<SYSTEM_CPU_SET_INFORMATION> records;
};

// The lowest processor of each record's set that lies in cpu's group,
// for every processor the record names.
void IndexBy(const GROUP_AFFINITY* masks, WORD count, std::vector<int>* index) {
  for (WORD i = 0; i < count; ++i) {
    const KAFFINITY mask = masks[i].Mask;
    if (!mask) continue;
    const int lowest = __builtin_ctzl(mask);
    for (KAFFINITY bits = mask; bits; bits &= bits - 1) {
      const size_t cpu = static_cast<size_t>(masks[i].Group) * kWidth + __builtin_ctzl(bits);
      if (cpu < index->size()) (*index)[cpu] = lowest;
    }
  }
}

void Build(const char* root, const Processors& online, const Processors& own, CpuSets* out) {
  out->online = online;
  out->own = own;
  out->records.clear();
  const int highest = online.Highest();
  if (highest < 0) return;
  const size_t n = static_cast<size_t>(highest) + 1;
  std::vector<int> core(n, -1), cache(n, -1), node(n, 0), efficiency(n, 0);
  // Room for most machines' maps at once: each reading costs a file or more per processor.
  std::vector<BYTE> map(256 * n + 4096);
  DWORD length = static_cast<DWORD>(map.size());
  bool read = false;
  for (int tries = 0; tries < 2 && !read; ++tries) {
    read = QvLogicalProcessorInformationAt(
        root, RelationAll, reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(map.data()), &length);
    if (!read && GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    if (!read) map.resize(length);
  }
  if (read) {
    int lastLevel = 0;
    for (DWORD at = 0; at + sizeof(DWORD) * 2 <= length;) {
      auto* r = reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(map.data() + at);
      if (r->Size == 0) break;
      if (r->Relationship == RelationCache && r->Cache.Type != CacheInstruction)
        lastLevel = std::max<int>(lastLevel, r->Cache.Level);
      at += r->Size;
    }
    for (DWORD at = 0; at + sizeof(DWORD) * 2 <= length;) {
      auto* r = reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(map.data() + at);
      if (r->Size == 0) break;
      if (r->Relationship == RelationProcessorCore) {
        IndexBy(r->Processor.GroupMask, r->Processor.GroupCount, &core);
        for (WORD i = 0; i < r->Processor.GroupCount; ++i)
          for (KAFFINITY bits = r->Processor.GroupMask[i].Mask; bits; bits &= bits - 1) {
            const size_t cpu = static_cast<size_t>(r->Processor.GroupMask[i].Group) * kWidth + __builtin_ctzl(bits);
            if (cpu < n) efficiency[cpu] = r->Processor.EfficiencyClass;
          }
      } else if (r->Relationship == RelationCache && r->Cache.Level == lastLevel && r->Cache.Type != CacheInstruction) {
        IndexBy(r->Cache.GroupMasks, r->Cache.GroupCount, &cache);
      } else if (r->Relationship == RelationNumaNode) {
        std::vector<int> mark(n, -1);
        IndexBy(r->NumaNode.GroupMasks, r->NumaNode.GroupCount, &mark);
        for (size_t cpu = 0; cpu < n; ++cpu)
          if (mark[cpu] >= 0) node[cpu] = static_cast<int>(r->NumaNode.NodeNumber);
      }
      at += r->Size;
    }
  }
  for (int cpu : online.List()) {
    SYSTEM_CPU_SET_INFORMATION s;
    memset(&s, 0, sizeof s);
    s.Size = sizeof s;
    s.Type = CpuSetInformation;
    s.CpuSet.Id = kFirstId + static_cast<DWORD>(cpu);
    s.CpuSet.Group = static_cast<WORD>(cpu / kWidth);
    s.CpuSet.LogicalProcessorIndex = static_cast<BYTE>(cpu % kWidth);
    const size_t c = static_cast<size_t>(cpu);
    s.CpuSet.CoreIndex = static_cast<BYTE>(core[c] >= 0 ? core[c] : cpu % kWidth);
    s.CpuSet.LastLevelCacheIndex = static_cast<BYTE>(cache[c] >= 0 ? cache[c] : 0);
    s.CpuSet.NumaNodeIndex = static_cast<BYTE>(node[c]);
    s.CpuSet.EfficiencyClass = static_cast<BYTE>(efficiency[c]);
    // Outside this copy's own cpuset: reserved for others, as Windows marks
    // the sets it keeps for some processes only.
    if (!own.Has(cpu)) s.CpuSet.AllFlags = SYSTEM_CPU_SET_INFORMATION_ALLOCATED;
    out->records.push_back(s);
  }
}

// Read again at most every 100 ms, and built again only when the online
// processors or the own cpuset changed: the map costs a file per processor.
std::shared_ptr<const CpuSets> RecentCpuSets() {
  static std::mutex lock;
  static std::shared_ptr<const CpuSets> sets;
  static std::chrono::steady_clock::time_point read;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> g(lock);
  if (!sets || now - read > std::chrono::milliseconds(100)) {
    std::shared_ptr<const Machine> machine = RecentMachine();
    Processors own;
    OwnProcessors(*machine, &own);
    if (!sets || !(sets->online == machine->online) || !(sets->own == own)) {
      auto built = std::make_shared<CpuSets>();
      Build("/", machine->online, own, built.get());
      sets = built;
    }
    read = now;
  }
  return sets;
}

BOOL CopyRecords(const std::vector<SYSTEM_CPU_SET_INFORMATION>& records, PSYSTEM_CPU_SET_INFORMATION info, ULONG length,
                 PULONG returned) {
  const size_t need = records.size() * sizeof(SYSTEM_CPU_SET_INFORMATION);
  *returned = static_cast<ULONG>(need);
  if (!info || length < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (need) memcpy(info, records.data(), need);
  return TRUE;
}

KAFFINITY GroupMask(const Processors& set, WORD group) { return static_cast<KAFFINITY>(set.Word(group)); }

}  // namespace
}  // namespace qv

using namespace qv;

WORD GetActiveProcessorGroupCount(void) { return static_cast<WORD>(RecentMachine()->groups); }

WORD GetMaximumProcessorGroupCount(void) { return static_cast<WORD>(RecentMachine()->groups); }

namespace {

DWORD CountIn(const Processors& set, WORD group, int groups) {
  if (group == ALL_PROCESSOR_GROUPS) return static_cast<DWORD>(set.Count());
  if (group >= groups) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<DWORD>(__builtin_popcountl(set.Word(group)));
}

}  // namespace

DWORD GetActiveProcessorCount(WORD group) {
  std::shared_ptr<const Machine> m = RecentMachine();
  return CountIn(m->online, group, m->groups);
}

DWORD GetMaximumProcessorCount(WORD group) {
  std::shared_ptr<const Machine> m = RecentMachine();
  return CountIn(m->present, group, m->groups);
}

BOOL GetProcessGroupAffinity(HANDLE process, PUSHORT count, PUSHORT groups) {
  thread_local Processors all;
  if (!ReadProcessProcessors(process, nullptr, &all)) return FALSE;
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  USHORT need = 0;
  for (size_t w = 0; w < all.words.size(); ++w)
    if (all.words[w]) ++need;
  if (*count < need || (need && !groups)) {
    *count = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *count = 0;
  for (size_t w = 0; w < all.words.size(); ++w)
    if (all.words[w]) groups[(*count)++] = static_cast<USHORT>(w);
  return TRUE;
}

HANDLE OpenThread(DWORD access, BOOL, DWORD tid) {
  if (tid == 0 || tid > 0x7FFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const pid_t t = static_cast<pid_t>(tid);
  Processors probe;
  if (!ReadAffinity(t, &probe)) {
    SetLastError(errno == ESRCH ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (access & (THREAD_SET_INFORMATION | THREAD_SET_LIMITED_INFORMATION)) {
    // The kernel's rule for a thread is its process's: /proc/TID stands for both.
    ProcessObject asked(t, PROCESS_SET_INFORMATION);
    if (!MayChange(t, &asked)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  HANDLE h = InsertHandle(std::make_shared<OsThread>(t, access));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

namespace {

bool ReadThread(HANDLE thread, DWORD rights, std::shared_ptr<OsThread>* object, Processors* set) {
  *object = ObjectOf<OsThread>(thread);
  if (!*object) return false;
  if (!(*object)->Allows(rights)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!ReadAffinity((*object)->tid(), set)) {
    SetLastError(errno == ESRCH ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

void LowestGroup(const Processors& set, PGROUP_AFFINITY out) {
  memset(out, 0, sizeof *out);
  for (size_t w = 0; w < set.words.size(); ++w)
    if (set.words[w]) {
      out->Group = static_cast<WORD>(w);
      out->Mask = static_cast<KAFFINITY>(set.words[w]);
      return;
    }
}

}  // namespace

BOOL GetThreadGroupAffinity(HANDLE thread, PGROUP_AFFINITY affinity) {
  std::shared_ptr<OsThread> object;
  Processors set;
  if (!ReadThread(thread, THREAD_QUERY_INFORMATION | THREAD_QUERY_LIMITED_INFORMATION, &object, &set)) return FALSE;
  if (!affinity) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LowestGroup(set, affinity);
  return TRUE;
}

BOOL SetThreadGroupAffinity(HANDLE thread, const GROUP_AFFINITY* affinity, PGROUP_AFFINITY previous) {
  std::shared_ptr<OsThread> object = ObjectOf<OsThread>(thread);
  if (!object) return FALSE;
  if (!object->Allows(THREAD_SET_INFORMATION | THREAD_SET_LIMITED_INFORMATION)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::shared_ptr<const Machine> m = RecentMachine();
  if (!affinity || affinity->Mask == 0 || affinity->Group >= m->groups ||
      (affinity->Mask & ~GroupMask(m->online, affinity->Group))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Processors before;
  if (previous) {
    if (!ReadAffinity(object->tid(), &before)) {
      SetLastError(errno == ESRCH ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  Processors set;
  set.words.assign(static_cast<size_t>(affinity->Group) + 1, 0);
  set.words[affinity->Group] = static_cast<unsigned long>(affinity->Mask);
  if (!WriteAffinity(object->tid(), set)) {
    SetLastError(errno == ESRCH   ? ERROR_INVALID_HANDLE
                 : errno == EPERM ? ERROR_ACCESS_DENIED
                                  : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (previous) LowestGroup(before, previous);
  return TRUE;
}

BOOL GetSystemCpuSetInformation(PSYSTEM_CPU_SET_INFORMATION info, ULONG length, PULONG returned, HANDLE process,
                                ULONG flags) {
  if (!returned || flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process && !ObjectOf<ProcessObject>(process)) return FALSE;
  std::shared_ptr<const CpuSets> sets = RecentCpuSets();
  return CopyRecords(sets->records, info, length, returned);
}

BOOL GetProcessDefaultCpuSets(HANDLE process, PULONG ids, ULONG room, PULONG required) {
  thread_local Processors all;
  if (!ReadProcessProcessors(process, nullptr, &all)) return FALSE;
  if (!required || (room && !ids)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<const Machine> m = RecentMachine();
  if (all.Contains(m->online)) {
    *required = 0;
    return TRUE;
  }
  all.And(m->online);
  const ULONG need = static_cast<ULONG>(all.Count());
  *required = need;
  if (room < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  ULONG at = 0;
  for (size_t w = 0; w < all.words.size(); ++w)
    for (unsigned long bits = all.words[w]; bits; bits &= bits - 1)
      ids[at++] = kFirstId + static_cast<ULONG>(w * kWidth + __builtin_ctzl(bits));
  return TRUE;
}

BOOL SetProcessDefaultCpuSets(HANDLE process, const ULONG* ids, ULONG count) {
  std::shared_ptr<ProcessObject> object = ObjectOf<ProcessObject>(process);
  if (!object) return FALSE;
  if (!object->Allows(PROCESS_SET_LIMITED_INFORMATION) && !object->Allows(PROCESS_SET_INFORMATION)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (count && !ids) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<const Machine> m = RecentMachine();
  thread_local Processors set;
  if (count == 0) {
    set = m->online;
  } else {
    set.words.clear();
    for (ULONG i = 0; i < count; ++i) {
      const long cpu = static_cast<long>(ids[i]) - static_cast<long>(kFirstId);
      if (ids[i] < kFirstId || cpu >= Processors::kMost || !m->online.Has(static_cast<int>(cpu))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      set.Add(static_cast<int>(cpu));
    }
  }
  if (DWORD err = SetEveryThread(object->pid(), set)) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

BOOL QvSystemCpuSetInformationAt(const char* root, PSYSTEM_CPU_SET_INFORMATION info, ULONG length, PULONG returned) {
  if (!root || !returned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string base(root), list;
  while (!base.empty() && base.back() == '/') base.pop_back();
  Processors online;
  if (!ReadSmallFile((base + "/sys/devices/system/cpu/online").c_str(), &list) ||
      ReadProcessorList(list.data(), list.size(), &online) == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  CpuSets sets;
  Build(root, online, online, &sets);
  return CopyRecords(sets.records, info, length, returned);
}
