// The enforcement thread: a pass, then the interval's wait, in which new
// processes are pinned as the system tells of them or a look finds them.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

#include "process/enforce.h"
#include "process/enum.h"
#include "rules/at_rule.h"
#include "rules/container.h"

DWORD Thread1Interval = 10000;
DWORD Thread1LookInterval = 1000;
DWORD Thread1QuickLookInterval = 100;
int Thread1QuickLooks = 10;
void (*Thread1AfterLook)(int found, DWORD next);
void (*Thread1BeforePass)(void);
void (*Thread1AfterPass)(int rules, int held);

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

std::string Reason(DWORD error) {
  char text[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
  return n ? std::string(text, n) : "error " + std::to_string(error);
}

void TellLooks(const char* what, DWORD error) {
  if (Thread1Tell)
    Thread1Tell(std::string("new processes are looked for once a second: ") + what + " (" + Reason(error) + ")");
}

// The way new processes are found between passes: the system's word of
// programs started where it gives one, else a look at the id list.
struct NewProcesses {
  NewProcessLook look;
  HANDLE starts = nullptr;
  int quiet = 1 << 30;  // looks in a row that found nothing new
  ~NewProcesses() {
    if (starts) CloseHandle(starts);
  }
};

// Both before the first pass, so that what starts during it is told or new.
void OpenStarts(NewProcesses& found) {
  found.starts = OpenProgramStarts();
  // Where the system has no such word at all (Windows), the look is the way, not a fallback.
  if (!found.starts && GetLastError() != ERROR_NOT_SUPPORTED)
    TellLooks("the system's process events cannot be had", GetLastError());
  // With the events, the look's list serves only should their stream be lost.
  if (found.starts) found.look.Prime();
}

using Clock = std::chrono::steady_clock;

DWORD MsUntil(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

// Waits until end for starts; false when the stop was asked.
bool WaitForStarts(NewProcesses& found, Clock::time_point end) {
  DWORD ids[256];
  for (DWORD left; (left = MsUntil(end)) > 0;) {
    // Asleep until a start or the stop: an idle machine never wakes the thread.
    // Each wake takes every start already queued, and waits for none more:
    // on a busy machine the batches grow by themselves while a batch is pinned.
    int n = WaitProgramStarts(found.starts, StopEvent(), ids, static_cast<int>(sizeof ids / sizeof ids[0]), left);
    if (n < 0) {
      TellLooks("the stream of the system's process events was lost", GetLastError());
      CloseHandle(found.starts);
      found.starts = nullptr;
      // Whatever started since the stream was last read is new to the look.
      found.look.Look(MyProcessEnumerator, 0);
      return !StopAsked(0);
    }
    // After a batch the next wait sees the stop as well.
    if (n > 0) EnumGivenProcs(ids, static_cast<DWORD>(n), MyProcessEnumerator, 0);
    else if (StopAsked(0)) return false;
  }
  return true;
}

// Quick until Thread1QuickLooks looks in a row found nothing new: jobs that
// come some tenths of a second apart keep it quick.
DWORD NextLook(const NewProcesses& found) {
  return found.quiet < Thread1QuickLooks ? Thread1QuickLookInterval : Thread1LookInterval;
}

// Waits out the interval between two passes, pinning new processes as they
// appear; false when the stop was asked.
bool WaitAndLook(NewProcesses& found) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(Thread1Interval);
  for (;;) {
    const DWORD left = MsUntil(end);
    if (left == 0) return !StopAsked(0);
    if (found.starts) {
      if (!WaitForStarts(found, end)) return false;
      continue;
    }
    const DWORD wait = std::min(left, NextLook(found));
    if (StopAsked(wait)) return false;
    if (wait == left) return true;  // the pass is due: it looks at everything
    found.look.Look(MyProcessEnumerator, 0);
    // A quiet machine keeps its one read a second; one that starts programs
    // is looked at often, a look costing about one read per program started.
    const int fresh = static_cast<int>(found.look.Found());
    found.quiet = fresh > 0 ? 0 : std::min(found.quiet, 1 << 29) + 1;
    if (Thread1AfterLook) Thread1AfterLook(fresh, NextLook(found));
  }
}

void TellAfterPass() {
  if (!Thread1AfterPass) return;
  int rules;
  {
    std::lock_guard<std::mutex> hold(containerLock);
    // As --list counts them, rules.d's too.
    rules = RuleAndAtCount(container) + RuleAndAtCount(dirRules.rules);
  }
  Thread1AfterPass(rules, PassHeld());
}

}  // namespace

DWORD WINAPI Thread1(LPVOID) {
  // Stopped from outside only by request: ending a thread from outside can
  // leave the allocator's lock held.
  NewProcesses found;
  OpenStarts(found);
  while (!StopAsked(0)) {
    if (Thread1BeforePass) Thread1BeforePass();
    // What starts from here on is the look's; what runs already, the pass's.
    if (!found.starts) found.look.Prime();
    EnforcementPass();
    TellAfterPass();
    if (!WaitAndLook(found)) break;
  }
  return 0;
}

void StopThread1(HANDLE thread) {
  HANDLE stop = StopEvent();
  SetEvent(stop);
  if (thread) WaitForSingleObject(thread, INFINITE);
  ResetEvent(stop);
}
