// The system's processors, and the affinity masks of other processes.
#pragma once

#include "platform/win.h"

int GetCPUCount();
// The system mask: a bit for each processor present.
DWORD GetCPUMask();
// 0 when the mask cannot be read (the process cannot be opened with full access).
DWORD GetProcessAffinity(DWORD pid);
// The caller learns nothing of success; the system refuses 0 and masks that
// name absent processors.
void SetProcessAffinity(int pid, DWORD mask);
// A text of '0'/'1' read as processors 0, 1, 2...; missing positions count
// as '1', any character but '0' as '1'. Texts and lengths above 39 are cut to
// 39; positions from 32 on add nothing.
DWORD GetMask(const char* text, int length);
