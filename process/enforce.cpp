#include "process/enforce.h"

#include "process/affinity.h"
#include "process/enum.h"
#include "process/globals.h"

DWORD Thread1Interval = 10000;
void (*Thread1BeforePass)(void);

namespace {

// Manual-reset, so that it stays set until the thread has seen it wherever it
// looks. Created once, before either side can need it.
HANDLE StopEvent() {
  static HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return event;
}

bool StopAsked(DWORD wait) {
  DWORD r = WaitForSingleObject(StopEvent(), wait);
  if (r == WAIT_FAILED) Sleep(wait);  // no event: the loop still keeps its pace
  return r == WAIT_OBJECT_0;
}

}  // namespace

DWORD WINAPI Thread1(LPVOID) {
  // Stopped from outside only by request: ending a thread from outside can
  // leave the allocator's lock held.
  while (!StopAsked(0)) {
    if (Thread1BeforePass) Thread1BeforePass();
    EnforcementPass();
    if (StopAsked(Thread1Interval)) break;
  }
  return 0;
}

void StopThread1(HANDLE thread) {
  HANDLE stop = StopEvent();
  SetEvent(stop);
  if (thread) WaitForSingleObject(thread, INFINITE);
  ResetEvent(stop);
}

int EnforcementPass() { return EnumProcs(MyProcessEnumerator, 0); }

int MyProcessEnumerator(DWORD pid, WORD, const char* path, LONG) {
  if (!path[0]) return 1;
  DWORD mask;
  {
    std::lock_guard<std::mutex> hold(containerLock);
    mask = container.Find(path);
  }
  if (!mask) return 1;
  // Compared on processors 0 to 31, all a rule can name: processors above
  // them that someone gave a process whose lower ones match stay; a process
  // that differs below gets the rule alone, which drops any above.
  if (GetProcessAffinity(pid) == mask) return 1;
  SetProcessAffinity(static_cast<int>(pid), mask);
  return 1;
}

int MyProcessEnumerator_Set(DWORD pid, WORD, const char* path, LONG user) {
  // An empty fname must not match every nameless process.
  if (!path[0]) return 1;
  if (strcmpz(path, fname) != 0) return 1;
  // Every present processor that a box names means free: also on those no
  // box names, on a machine with more than 32.
  DWORD mask = static_cast<DWORD>(user);
  if (mask == GetCPUMask()) FreeProcessAffinity(static_cast<int>(pid));
  else SetProcessAffinity(static_cast<int>(pid), mask);
  return 1;
}
