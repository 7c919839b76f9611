// Windows only, for tests: a system of several processor groups standing in
// for the kernel's group and CPU-set calls, which Wine answers for one group
// only. It keeps, as the kernel does, a group affinity for each thread (real
// threads of real processes, found by id) and default CPU sets for each
// process, and answers the calls as Windows documents them:
//   GetActiveProcessorGroupCount, GetMaximumProcessorGroupCount,
//   GetActiveProcessorCount, GetMaximumProcessorCount (ALL_PROCESSOR_GROUPS too),
//   GetThreadGroupAffinity, SetThreadGroupAffinity, GetProcessGroupAffinity,
//   GetLogicalProcessorInformationEx (groups, cores of one processor each,
//   a node per group), and, unless made absent, GetSystemCpuSetInformation,
//   GetProcessDefaultCpuSets, SetProcessDefaultCpuSets.
// Not stood in: the process-mask calls (GetProcessAffinityMask and
// SetProcessAffinityMask keep acting on Wine's one group) and the rights a
// handle carries: any handle that tells its thread's or process's id is
// taken, and one that cannot (a process handle without a query right) is
// refused as invalid, where Windows would take a handle of the set right alone.
// A mask is as wide as this build's KAFFINITY: a 32-bit program sees, as on
// 64-bit Windows, only processors 0 to 31 of each group in its masks, while
// the counts and the CPU sets tell every processor.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/win.h"

class QvStandInGroups {
 public:
  // counts: the active processors of each group, 1 to 64; the system's
  // processor n is processor n % 64 of group n / 64.
  QvStandInGroups(std::vector<int> counts, bool cpuSets);
  ~QvStandInGroups();
  QvStandInGroups(const QvStandInGroups&) = delete;
  QvStandInGroups& operator=(const QvStandInGroups&) = delete;

  // As if something else had set the thread's group affinity.
  void PlaceThread(DWORD tid, WORD group, ULONGLONG mask);
  // The group a process's threads start in until one is set (Windows: the
  // process's primary group, its whole processors).
  void PlaceProcess(DWORD pid, WORD group);
  // The CPU-set id of the system's processor n (opaque ids, as Windows'
  // are: not the processor's number); 0 for none.
  ULONG IdOf(int cpu) const;
  // SetThreadGroupAffinity calls that succeeded, since construction.
  int ThreadSets() const;

  // For the calls themselves.
  static QvStandInGroups* current;
  std::mutex lock;
  std::vector<int> counts;
  bool cpuSets;
  struct Affinity {
    WORD group;
    ULONGLONG mask;
  };
  std::map<DWORD, Affinity> threads;
  std::map<DWORD, WORD> homes;
  std::map<DWORD, std::vector<ULONG>> defaults;
  int threadSets = 0;
  Affinity Of(DWORD tid, DWORD pid);
  ULONGLONG Whole(int group) const;
};
