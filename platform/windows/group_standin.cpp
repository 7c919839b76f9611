// The stand-in system of several processor groups (group_standin.h): each
// call checks its arguments as the kernel documents and answers from the
// state kept here.
#include "platform/windows/group_standin.h"

#include <stddef.h>
#include <string.h>

#include <algorithm>

#include "platform/windows/testing.h"

QvStandInGroups* QvStandInGroups::current = nullptr;

namespace {

const int kMaskBits = static_cast<int>(sizeof(KAFFINITY) * 8);
const int kGroupWidth = 64;

ULONGLONG LowBits(int n) { return n >= 64 ? ~0ULL : (1ULL << n) - 1; }
// What a mask of this build's width shows of a group's processors.
KAFFINITY Shown(ULONGLONG mask) { return static_cast<KAFFINITY>(mask & LowBits(kMaskBits)); }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

QvStandInGroups& Sys() { return *QvStandInGroups::current; }

// The threads of a process, from the real system.
std::vector<DWORD> ThreadsOf(DWORD pid) {
  std::vector<DWORD> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  THREADENTRY32 e;
  e.dwSize = sizeof e;
  for (BOOL more = Thread32First(snap, &e); more; more = Thread32Next(snap, &e))
    if (e.th32OwnerProcessID == pid) out.push_back(e.th32ThreadID);
  CloseHandle(snap);
  return out;
}

WORD WINAPI ActiveGroupCount() { return static_cast<WORD>(Sys().counts.size()); }

DWORD WINAPI ActiveCount(WORD group) {
  QvStandInGroups& s = Sys();
  if (group == ALL_PROCESSOR_GROUPS) {
    DWORD all = 0;
    for (int c : s.counts) all += static_cast<DWORD>(c);
    return all;
  }
  if (group >= s.counts.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<DWORD>(s.counts[group]);
}

BOOL WINAPI ThreadGroup(HANDLE thread, PGROUP_AFFINITY out) {
  DWORD tid = GetThreadId(thread), pid = GetProcessIdOfThread(thread);
  if (!tid || !pid) return Fail(ERROR_INVALID_HANDLE);
  if (!out) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> hold(Sys().lock);
  QvStandInGroups::Affinity a = Sys().Of(tid, pid);
  memset(out, 0, sizeof *out);
  out->Group = a.group;
  out->Mask = Shown(a.mask);
  return TRUE;
}

BOOL WINAPI SetThreadGroup(HANDLE thread, const GROUP_AFFINITY* want, PGROUP_AFFINITY previous) {
  DWORD tid = GetThreadId(thread), pid = GetProcessIdOfThread(thread);
  if (!tid || !pid) return Fail(ERROR_INVALID_HANDLE);
  if (!want) return Fail(ERROR_INVALID_PARAMETER);
  QvStandInGroups& s = Sys();
  std::lock_guard<std::mutex> hold(s.lock);
  for (WORD r : want->Reserved)
    if (r) return Fail(ERROR_INVALID_PARAMETER);
  if (want->Group >= s.counts.size() || !want->Mask || (static_cast<ULONGLONG>(want->Mask) & ~s.Whole(want->Group)))
    return Fail(ERROR_INVALID_PARAMETER);
  QvStandInGroups::Affinity before = s.Of(tid, pid);
  if (previous) {
    memset(previous, 0, sizeof *previous);
    previous->Group = before.group;
    previous->Mask = Shown(before.mask);
  }
  s.threads[tid] = {want->Group, static_cast<ULONGLONG>(want->Mask)};
  s.threadSets++;
  return TRUE;
}

BOOL WINAPI ProcessGroups(HANDLE process, PUSHORT count, PUSHORT groups) {
  DWORD pid = GetProcessId(process);
  if (!pid) return Fail(ERROR_INVALID_HANDLE);
  if (!count) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<DWORD> tids = ThreadsOf(pid);
  QvStandInGroups& s = Sys();
  std::vector<USHORT> found;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    for (DWORD tid : tids) found.push_back(s.Of(tid, pid).group);
    if (found.empty()) found.push_back(s.homes.count(pid) ? s.homes[pid] : 0);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  if (*count < found.size() || !groups) {
    *count = static_cast<USHORT>(found.size());
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::copy(found.begin(), found.end(), groups);
  *count = static_cast<USHORT>(found.size());
  return TRUE;
}

BOOL WINAPI StandInCpuSets(PSYSTEM_CPU_SET_INFORMATION info, ULONG length, PULONG returned, HANDLE process,
                           ULONG flags) {
  (void)process;
  if (flags || !returned) return Fail(ERROR_INVALID_PARAMETER);
  QvStandInGroups& s = Sys();
  std::vector<SYSTEM_CPU_SET_INFORMATION> all;
  for (size_t g = 0; g < s.counts.size(); ++g)
    for (int i = 0; i < s.counts[g]; ++i) {
      SYSTEM_CPU_SET_INFORMATION e;
      memset(&e, 0, sizeof e);
      e.Size = sizeof e;
      e.Type = CpuSetInformation;
      e.CpuSet.Id = s.IdOf(static_cast<int>(g) * kGroupWidth + i);
      e.CpuSet.Group = static_cast<WORD>(g);
      e.CpuSet.LogicalProcessorIndex = static_cast<BYTE>(i);
      e.CpuSet.CoreIndex = static_cast<BYTE>(i);
      e.CpuSet.LastLevelCacheIndex = static_cast<BYTE>(g);
      e.CpuSet.NumaNodeIndex = static_cast<BYTE>(g);
      all.push_back(e);
    }
  const ULONG need = static_cast<ULONG>(all.size() * sizeof(SYSTEM_CPU_SET_INFORMATION));
  *returned = need;
  if (!info || length < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(info, all.data(), need);
  return TRUE;
}

BOOL WINAPI ProcessCpuSets(HANDLE process, PULONG ids, ULONG room, PULONG required) {
  DWORD pid = GetProcessId(process);
  if (!pid) return Fail(ERROR_INVALID_HANDLE);
  if (!required || (room && !ids)) return Fail(ERROR_INVALID_PARAMETER);
  QvStandInGroups& s = Sys();
  std::lock_guard<std::mutex> hold(s.lock);
  const std::vector<ULONG>& set = s.defaults[pid];
  *required = static_cast<ULONG>(set.size());
  if (room < set.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(set.begin(), set.end(), ids);
  return TRUE;
}

BOOL WINAPI SetProcessCpuSets(HANDLE process, const ULONG* ids, ULONG count) {
  DWORD pid = GetProcessId(process);
  if (!pid) return Fail(ERROR_INVALID_HANDLE);
  if (!ids && count) return Fail(ERROR_INVALID_PARAMETER);
  QvStandInGroups& s = Sys();
  std::lock_guard<std::mutex> hold(s.lock);
  std::vector<ULONG> set;
  for (ULONG i = 0; i < count; ++i) {
    bool known = false;
    for (size_t g = 0; g < s.counts.size() && !known; ++g)
      for (int p = 0; p < s.counts[g] && !known; ++p) known = s.IdOf(static_cast<int>(g) * kGroupWidth + p) == ids[i];
    if (!known) return Fail(ERROR_INVALID_PARAMETER);
    set.push_back(ids[i]);
  }
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  s.defaults[pid] = set;
  return TRUE;
}

// Records as Windows 10 lays them out: each group's processors one core
// each, one node per group, and the group record.
BOOL WINAPI StandInProcessorRecords(LOGICAL_PROCESSOR_RELATIONSHIP relation,
                                    PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length) {
  if (!length) return Fail(ERROR_INVALID_PARAMETER);
  QvStandInGroups& s = Sys();
  std::vector<BYTE> out;
  auto start = [&](LOGICAL_PROCESSOR_RELATIONSHIP kind, size_t size) {
    size = (size + 7) & ~static_cast<size_t>(7);
    size_t at = out.size();
    out.resize(at + size);
    auto* r = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(&out[at]);
    r->Relationship = kind;
    r->Size = static_cast<DWORD>(size);
    return at;
  };
  auto record = [&](size_t at) { return reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(&out[at]); };
  const bool all = relation == RelationAll;
  if (!all && relation != RelationGroup && relation != RelationProcessorCore && relation != RelationNumaNode)
    return Fail(ERROR_INVALID_PARAMETER);
  if (all || relation == RelationProcessorCore)
    for (size_t g = 0; g < s.counts.size(); ++g)
      for (int i = 0; i < s.counts[g] && i < kMaskBits; ++i) {
        size_t at = start(RelationProcessorCore, offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor) +
                                                     sizeof(PROCESSOR_RELATIONSHIP));
        record(at)->Processor.GroupCount = 1;
        record(at)->Processor.GroupMask[0].Group = static_cast<WORD>(g);
        record(at)->Processor.GroupMask[0].Mask = static_cast<KAFFINITY>(1) << i;
      }
  if (all || relation == RelationNumaNode)
    for (size_t g = 0; g < s.counts.size(); ++g) {
      size_t at = start(RelationNumaNode,
                        offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, NumaNode) + sizeof(NUMA_NODE_RELATIONSHIP));
      record(at)->NumaNode.NodeNumber = static_cast<DWORD>(g);
      record(at)->NumaNode.GroupMask.Group = static_cast<WORD>(g);
      record(at)->NumaNode.GroupMask.Mask = Shown(s.Whole(static_cast<int>(g)));
    }
  if (all || relation == RelationGroup) {
    size_t at = start(RelationGroup, offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Group) +
                                         offsetof(GROUP_RELATIONSHIP, GroupInfo) +
                                         s.counts.size() * sizeof(PROCESSOR_GROUP_INFO));
    GROUP_RELATIONSHIP& r = record(at)->Group;
    r.MaximumGroupCount = r.ActiveGroupCount = static_cast<WORD>(s.counts.size());
    for (size_t g = 0; g < s.counts.size(); ++g) {
      PROCESSOR_GROUP_INFO* info = &r.GroupInfo[0] + g;
      info->MaximumProcessorCount = info->ActiveProcessorCount = static_cast<BYTE>(s.counts[g]);
      info->ActiveProcessorMask = Shown(s.Whole(static_cast<int>(g)));
    }
  }
  const DWORD need = static_cast<DWORD>(out.size());
  if (!buf || *length < need) {
    *length = need;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(buf, out.data(), need);
  *length = need;
  return TRUE;
}

}  // namespace

QvStandInGroups::QvStandInGroups(std::vector<int> groupCounts, bool withCpuSets)
    : counts(std::move(groupCounts)), cpuSets(withCpuSets) {
  current = this;
  const QvExport exports[] = {
      {"GetActiveProcessorGroupCount", Export(ActiveGroupCount)},
      {"GetMaximumProcessorGroupCount", Export(ActiveGroupCount)},
      {"GetActiveProcessorCount", Export(ActiveCount)},
      {"GetMaximumProcessorCount", Export(ActiveCount)},
      {"GetThreadGroupAffinity", Export(ThreadGroup)},
      {"SetThreadGroupAffinity", Export(SetThreadGroup)},
      {"GetProcessGroupAffinity", Export(ProcessGroups)},
      {"GetLogicalProcessorInformationEx", Export(StandInProcessorRecords)},
      {"GetSystemCpuSetInformation", cpuSets ? Export(StandInCpuSets) : nullptr},
      {"GetProcessDefaultCpuSets", cpuSets ? Export(ProcessCpuSets) : nullptr},
      {"SetProcessDefaultCpuSets", cpuSets ? Export(SetProcessCpuSets) : nullptr},
  };
  QvStandInKernelCalls(exports, sizeof exports / sizeof exports[0]);
}

QvStandInGroups::~QvStandInGroups() {
  QvClearKernelStandIns();
  current = nullptr;
}

void QvStandInGroups::PlaceThread(DWORD tid, WORD group, ULONGLONG mask) {
  std::lock_guard<std::mutex> hold(lock);
  threads[tid] = {group, mask};
}

void QvStandInGroups::PlaceProcess(DWORD pid, WORD group) {
  std::lock_guard<std::mutex> hold(lock);
  homes[pid] = group;
}

ULONG QvStandInGroups::IdOf(int cpu) const {
  const int group = cpu / kGroupWidth, index = cpu % kGroupWidth;
  if (cpu < 0 || group >= static_cast<int>(counts.size()) || index >= counts[group]) return 0;
  // Windows numbers its CPU sets from 0x100 over every group's processors.
  ULONG id = 0x100;
  for (int g = 0; g < group; ++g) id += static_cast<ULONG>(counts[g]);
  return id + static_cast<ULONG>(index);
}

int QvStandInGroups::ThreadSets() const { return threadSets; }

QvStandInGroups::Affinity QvStandInGroups::Of(DWORD tid, DWORD pid) {
  auto t = threads.find(tid);
  if (t != threads.end()) return t->second;
  const WORD home = homes.count(pid) ? homes[pid] : 0;
  return {home, Whole(home)};
}

ULONGLONG QvStandInGroups::Whole(int group) const {
  return group >= 0 && group < static_cast<int>(counts.size()) ? LowBits(counts[group]) : 0;
}
