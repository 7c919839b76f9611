// Processors across the processor groups of a system of more than one,
// where a thread keeps to one group (Windows 10 and before) or may span them
// (Windows 11, the Linux layer). Processor n is processor n % 64 of group
// n / 64 on every system and in every build, the 32-bit one included, so a
// rule names the same processors whichever build wrote it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win.h"
#include "util/cpuset.h"

const int kGroupWidth = 64;
inline int ProcessorGroup(int cpu) { return cpu / kGroupWidth; }

struct GroupLayout {
  int groups = 0;
  // Every active processor the system tells of, those out of reach included.
  CpuSet processors;
  // The processors that this build's group masks cannot name: a KAFFINITY of
  // 32 bits (the 32-bit build) names processors 0 to 31 of each group only.
  CpuSet unreachable;
  // Each processor's CPU-set id, ascending by processor; empty where the
  // system has no CPU sets (before Windows 10).
  std::vector<std::pair<int, ULONG>> ids;
  bool CpuSets() const { return !ids.empty(); }
};

// The system's groups and their processors; false where it has no group
// calls (before Windows 7), whose one group the process-mask calls reach.
bool ReadGroupLayout(GroupLayout* out);

// The layout, where a thread's group affinity keeps it to its group and
// wins over CPU sets (Windows 7 on), so that default CPU sets alone may be
// passed over without a word; false where the system's default CPU sets hold
// a process's threads (the Linux layer) or it has no group calls, where the
// CPU-set or process-mask calls alone are right.
bool ThreadsKeepToGroups(GroupLayout* layout);

// Where the threads of the process may run: for each thread, its group
// affinity met with the process's default CPU sets (the sets are soft and
// give way to an affinity that excludes them); a group the process is in
// with no thread read there counts whole, as a thread of Windows 11 may
// span groups while its group affinity tells its first only. On a system of
// one group: its process mask, met with the sets. False when it cannot be
// read.
bool GetProcessProcessorsInGroups(DWORD pid, const GroupLayout& layout, CpuSet* out);

// Gives the process's threads the processors. On a system of one group
// through its process mask, which threads that start later take too; else
// every thread is placed in a group that has some of them (left in its own
// where it has, spread so that each such group gets a thread where the
// process has enough) and its group affinity becomes the processors of its
// group unless it keeps them already. Either way, where the system
// has CPU sets the process's default CPU sets become the processors, which
// threads that start later take within their group, and which narrow an
// affinity left wider.
// 0 when done; ERROR_INVALID_PARAMETER for a set of none of the system's
// processors; ERROR_NOT_SUPPORTED when it names some that this build cannot
// reach, after giving those it can (UnreachableNote tells which); else the
// first error of the system (ERROR_ACCESS_DENIED: not this user's to change).
DWORD SetProcessProcessorsInGroups(DWORD pid, const GroupLayout& layout, const CpuSet& processors);

// "" when this build reaches every processor of the set; else one line for
// the user naming those it cannot and why.
std::string UnreachableNote(const GroupLayout& layout, const CpuSet& processors);
