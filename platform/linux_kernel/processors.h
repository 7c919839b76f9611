// The machine's processors as masks and sets.
#pragma once

#include <sched.h>

#include <vector>

#include "platform/win.h"

namespace qv {

// Processors 0 to 31, or to 63 on a 64-bit build, as Windows gives a mask.
DWORD_PTR MaskOfSet(const cpu_set_t& set);
// The online processors as a mask, and all of them in all when given; count
// (the mask's processors) may be null.
DWORD_PTR OnlineProcessorMask(DWORD* count, cpu_set_t* all = nullptr);
// The same, read again only when the last reading is older than 100 ms: for
// the system mask of affinity calls, which come by the thousand in a pass.
// Budget: one reading. Without it most/floor goes from 1.43 to 2.58 (medians
// of BM_SideBySide).
DWORD_PTR RecentOnlineProcessorMask(cpu_set_t* all = nullptr);
// The processors that the cpuset of pid's control group allows (0 for the
// caller itself); false where no cpuset confines it or it cannot be read.
// Not cached: a process moves between groups and a group's set changes.
bool ConfinedProcessors(pid_t pid, cpu_set_t* set);
// The online processors, whatever their numbers, ascending, that the cpuset
// of the caller's own group allows, where it allows some and not all.
bool OwnConfinement(std::vector<int>* cpus);
// The online processors that the caller itself may run on: its own cpuset's
// share of them (its affinity set by a user is no confinement).
DWORD_PTR OwnProcessorMask(DWORD* count);
// What a process mask set gives each thread: its processors, but the system
// mask stands for every online processor, those it has no bit for included,
// so that setting it frees a process on a machine wider than a mask.
void ProcessorsToSet(DWORD_PTR mask, DWORD_PTR system, const cpu_set_t& online, cpu_set_t* set);

}  // namespace qv
