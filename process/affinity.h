// The system's processors, and the affinity masks of other processes.
#pragma once

#include <string>

#include "platform/win.h"
#include "util/cpuset.h"

int GetCPUCount();
// The system mask: a bit for each processor present, cut to processors 0 to
// 31, the ones a rule can name. Freeing a process is FreeProcessAffinity.
DWORD GetCPUMask();
// 0 when the mask cannot be read (the process cannot be opened with full access).
// On Windows of several processor groups these masks are processors 0 to 31
// of the machine, not of a process's own group: they go through the group
// calls, as the wide forms below do.
DWORD GetProcessAffinity(DWORD pid);
// The caller learns nothing of success; the system refuses 0 and masks that
// name absent processors.
void SetProcessAffinity(int pid, DWORD mask);
// The same, telling how it went: 0 when set, else the system's error
// (ERROR_ACCESS_DENIED: the process may not be changed by this user).
DWORD TrySetProcessAffinity(int pid, DWORD mask);
// Frees the process on every processor the system gives it, also those above
// 31 that no mask here names: its system mask as GetProcessAffinityMask reads
// it (on Windows, the processors of its group), which the Linux layer takes
// for every online processor. Nothing is reported, as for SetProcessAffinity.
void FreeProcessAffinity(int pid);
// A text of '0'/'1' read as processors 0, 1, 2...; missing positions count
// as '1', any character but '0' as '1'. Texts and lengths above 39 are cut to
// 39; positions from 32 on add nothing.
DWORD GetMask(const char* text, int length);

// Processors of any number, across processor groups (process/affinity_wide.cpp).
// Every processor this copy may give a process (online, within its own confinement).
CpuSet GetSystemProcessors();
// Where the process's threads may run, across groups; false when it cannot be read.
bool GetProcessProcessors(DWORD pid, CpuSet* out);
// 0 when set, else the system's error (ERROR_ACCESS_DENIED: not this user's to
// change; ERROR_INVALID_PARAMETER: an empty set, or one naming a processor
// that GetSystemProcessors does not give, which is never set in part;
// ERROR_NOT_SUPPORTED: some of it is out of this build's reach, the rest set,
// ProcessorsOutOfReach tells which; or a system of several groups without
// CPU sets that it can read back, where no one mask reaches them).
DWORD TrySetProcessProcessors(int pid, const CpuSet& processors);
// "" when this build reaches every processor of the set; else one line for
// the user naming those it cannot and why (the 32-bit build on Windows: the
// processors past 31 of each processor group).
std::string ProcessorsOutOfReach(const CpuSet& processors);
