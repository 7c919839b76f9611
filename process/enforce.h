// The enforcement thread and the process callbacks passed to EnumProcs.
#pragma once

#include <string>

#include "platform/win.h"
#include "util/cpuset.h"

// Pause between two passes, in ms. Tests may shorten it before the thread starts.
extern DWORD Thread1Interval;

// Pause between two looks for new processes within the interval, in ms
// (about a second). Tests may change it before the thread starts.
extern DWORD Thread1LookInterval;

// The pause after a look that found new processes, in ms, and for the
// Thread1QuickLooks looks after it: while programs start, a short job is
// gone before a second is up. That many quiet looks in a row bring back
// Thread1LookInterval. Tests may change them before the thread starts.
extern DWORD Thread1QuickLookInterval;
extern int Thread1QuickLooks;

// Told after each look between passes of the processes it found new and
// of the pause before the next look. Set before the thread starts; for tests.
extern void (*Thread1AfterLook)(int found, DWORD next);

// Called by the thread before each pass (the rules file's reload), when set
// before the thread starts.
extern void (*Thread1BeforePass)(void);

// Told of a rule that names none of this machine's processors: one line,
// without the program's name, once for each rule until the rule changes.
// Set before the thread starts; unset, nothing is told.
extern void (*Thread1Tell)(const std::string& text);

// Told of what the passes do to each process: its first pinning (pid, path,
// processors), and each cause that keeps it off its rule's processors
// (another user's, refused by the system), one line once for each cause and
// process. Set before the thread starts; unset, the pass keeps no account.
extern void (*Thread1Report)(const std::string& text);
// Called on the enforcement thread after each pass with the rules held and
// the instances the pass left on their rule's processors. Set before the
// thread starts; it must not touch windows, only post to them.
extern void (*Thread1AfterPass)(int rules, int held);

// The enforcement loop: a pass at once, then one every Thread1Interval ms,
// until StopThread1; between passes, new processes of ruled programs are
// pinned as they appear (a look every Thread1LookInterval ms). Returns 0
// after the stop.
DWORD WINAPI Thread1(LPVOID);
// Asks the thread to stop (its wait ends at once; no pass starts after the
// request) and waits for it to end. One enforcement thread at a time.
void StopThread1(HANDLE thread);

// One pass of the thread: every running process with a rule in container
// gets it; EnumProcs' result.
int EnforcementPass();
// Applies the process's rule when it has one: the processors of its mask that
// the machine has, when they differ from the process's in processors 0 to
// 31. A rule with none of them leaves the process alone and is told. user is
// the system mask read once for the pass (GetCPUMask), or 0 to read it here.
int MyProcessEnumerator(DWORD pid, WORD reserved, const char* path, LONG user);
// The instances the last EnforcementPass left on their rule's processors
// (those it could not change are not among them).
int PassHeld();
// The processes the last EnforcementPass looked at, and how long it took.
int PassSeen();
double PassSeconds();

// What MyProcessEnumerator_Set did since the last take: the instances it
// found, and those that read back with the processors it gave.
struct SetCount {
  int matched = 0;
  int held = 0;
};
SetCount TakeSetCount();

// Lower-cased path of the application saved last: the target of the apply
// walk, set and read on the caller's thread only.
extern char fname[260];
// The processors of the apply walk at any width, processors above 31 too:
// when not empty, MyProcessEnumerator_Set gives those of them the system
// has (GetSystemProcessors; all of those frees), not the mask in user. Set
// and read on the caller's thread only.
extern CpuSet fprocessors;
// Gives the processors of the mask in user that the machine has to every
// process whose path equals fname; every present processor (GetCPUMask)
// frees it (FreeProcessAffinity), and none leaves it alone.
int MyProcessEnumerator_Set(DWORD pid, WORD reserved, const char* path, LONG user);
