// The enforcement thread and the process callbacks passed to EnumProcs.
#pragma once

#include "platform/win.h"

// Pause between two passes, in ms. Tests may shorten it before the thread starts.
extern DWORD Thread1Interval;

// Called by the thread before each pass (the rules file's reload), when set
// before the thread starts.
extern void (*Thread1BeforePass)(void);

// The enforcement loop: a pass at once, then one every Thread1Interval ms,
// until StopThread1. Returns 0 after the stop.
DWORD WINAPI Thread1(LPVOID);
// Asks the thread to stop (its wait ends at once; no pass starts after the
// request) and waits for it to end. One enforcement thread at a time.
void StopThread1(HANDLE thread);

// One pass of the thread: every running process with a rule in container
// gets it; EnumProcs' result.
int EnforcementPass();
// Applies the process's rule when it has one and its mask differs in
// processors 0 to 31.
int MyProcessEnumerator(DWORD pid, WORD reserved, const char* path, LONG user);
// Gives the mask in user to every process whose path equals fname; the mask
// of every present processor (GetCPUMask) frees it (FreeProcessAffinity).
int MyProcessEnumerator_Set(DWORD pid, WORD reserved, const char* path, LONG user);
