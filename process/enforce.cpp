#include "process/enforce.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string_view>

#include "platform/ascii.h"
#include "process/affinity.h"
#include "process/enum.h"
#include "rules/container.h"
#include "util/cpulist.h"

DWORD Thread1Interval = 10000;
DWORD Thread1LookInterval = 1000;
void (*Thread1BeforePass)(void);
void (*Thread1Tell)(const std::string& text);
void (*Thread1Report)(const std::string& text);
void (*Thread1AfterPass)(int rules, int held);
char fname[260];

namespace {
// Filled by the pass on the enforcement thread alone.
int passHeld;
// Filled by the apply walk on its caller's thread, taken by TakeSetCount.
SetCount setCount;
}  // namespace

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

// The rules told for naming no processor here, by folded path (as a rule
// matches), with the mask they were told for: a rule is told again only
// once its mask has changed.
std::mutex toldLock;
std::map<std::string, DWORD, std::less<>> told;
std::atomic<bool> anyTold{false};

// A path that a rule matched fits a rule's name.
struct Folded {
  explicit Folded(const char* path) : size(strnlen(path, sizeof text - 1)) {
    for (size_t i = 0; i < size; i++) {
      text[i] = FoldAscii(path[i]);
    }
  }
  std::string_view view() const { return std::string_view(text, size); }
  char text[sizeof(ENTRY::name)];
  size_t size;
};

// The rule's name as stored, which may differ in case from the process's path.
std::string RuleName(const char* path) {
  std::lock_guard<std::mutex> hold(containerLock);
  int at = container.IndexOf(path);
  return at < 0 ? path : container.At(at)->name;
}

void TellNoneHere(const char* path, DWORD mask, DWORD present) {
  {
    std::lock_guard<std::mutex> hold(toldLock);
    auto at = told.emplace(std::string(Folded(path).view()), mask);
    if (!at.second) {
      if (at.first->second == mask) return;
      at.first->second = mask;
    }
    anyTold = true;
  }
  if (!Thread1Tell) return;
  Thread1Tell("the rule for " + RuleName(path) + " names processors " + FormatCpuList(mask, ",") +
              ", none of them on this machine (it has " + FormatCpuList(present, ",") +
              "): its processes keep the processors they have");
}

// A rule that gives processors again is told anew if it loses them again.
void ForgetTold(const char* path) {
  if (!anyTold) return;
  Folded key(path);
  std::lock_guard<std::mutex> hold(toldLock);
  auto at = told.find(key.view());
  if (at == told.end()) return;
  told.erase(at);
  anyTold = !told.empty();
}

// What each process was reported for, by pid. A pid whose process is not met
// by a pass is forgotten after it, so that a new process of that pid is told
// anew; one met under another path is another process.
enum Cause : unsigned { kPinned = 1, kOtherUser = 2, kRefused = 4, kConfined = 8, kDisjoint = 16 };
struct Reported {
  std::string path;  // folded
  unsigned causes = 0;
  unsigned long pass = 0;
};
std::mutex reportedLock;
std::map<DWORD, Reported> reported;
unsigned long passes;

// A process that needed no set this pass is still there.
void StillThere(DWORD pid) {
  std::lock_guard<std::mutex> hold(reportedLock);
  if (reported.empty()) return;
  auto at = reported.find(pid);
  if (at != reported.end()) at->second.pass = passes;
}

// How a set went, as read back: the processors the process got (0 when the
// set failed), and whether its control group cut the rule or allows none of it.
struct Outcome {
  DWORD err = 0;
  DWORD got = 0;
  DWORD allowed = 0;  // what its control group allows, read only for kConfined and kDisjoint
  unsigned cause = 0;
};

void Report(DWORD pid, const char* path, DWORD given, const Outcome& o) {
  unsigned cause = o.cause;
  if (cause == kRefused) {
    // Gone meanwhile is no refusal, and nothing to tell.
    HANDLE still = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!still) return;
    CloseHandle(still);
  }
  {
    std::lock_guard<std::mutex> hold(reportedLock);
    Reported& r = reported[pid];
    Folded folded(path);
    if (r.path != folded.view()) {
      r.path.assign(folded.view());
      r.causes = 0;
    }
    r.pass = passes;
    if (r.causes & cause) return;
    r.causes |= cause;
  }
  std::string what = std::string("pid ") + std::to_string(pid) + " (" + path + ")";
  if (cause == kPinned) Thread1Report("pinned " + what + " to CPU " + FormatCpuList(given, ","));
  else if (cause == kOtherUser)
    Thread1Report("cannot pin " + what + " to CPU " + FormatCpuList(given, ",") +
                  ": another user's process, which this user may not change");
  else if (cause == kConfined)
    Thread1Report("pinned " + what + " to CPU " + FormatCpuList(o.got, ",") + " of its rule's " +
                  FormatCpuList(given, ",") + ": its control group confines it to CPU " +
                  FormatCpuList(o.allowed, ","));
  else if (cause == kDisjoint)
    Thread1Report("cannot pin " + what + " to CPU " + FormatCpuList(given, ",") +
                  ": its control group confines it to CPU " + FormatCpuList(o.allowed, ","));
  else
    Thread1Report("cannot pin " + what + " to CPU " + FormatCpuList(given, ",") +
                  ": refused by the system (error " + std::to_string(o.err) + ")");
}

// Processes whose control group cut their rule (or allows none of it), with
// their mask as read after the set and what the group allowed: while the
// rule and that mask stay, the pass leaves them be, as another set would get
// the same. The kernel rewrites the mask when the group's processors change
// or the process moves, except where an earlier request of the process's own
// outlives the change: for those the group is read again every kRecheck
// passes, a read a minute and no set. Enforcement thread only.
struct Confined {
  DWORD given;
  DWORD mask;
  DWORD allowed;
  unsigned long pass;  // the last that met it
  unsigned long read;  // the one that last read its group
};
std::map<DWORD, Confined> confined;
unsigned long confinedPasses;
const unsigned long kRecheck = 6;

DWORD AllowedOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return 0;
  DWORD_PTR allowed = 0;
  if (!GetProcessAllowedMask(process, &allowed)) allowed = 0;
  CloseHandle(process);
  return static_cast<DWORD>(allowed);
}

bool StillConfined(DWORD pid, DWORD given, DWORD mask) {
  if (confined.empty()) return false;
  auto at = confined.find(pid);
  if (at == confined.end()) return false;
  Confined& c = at->second;
  bool same = c.given == given && c.mask == mask;
  if (same && confinedPasses - c.read >= kRecheck) {
    c.read = confinedPasses;
    same = AllowedOf(pid) == c.allowed;
  }
  if (!same) {
    confined.erase(at);
    return false;
  }
  c.pass = confinedPasses;
  return true;
}

// A set that did not give the rule: whether the process's control group is
// why. Asked only then, so a steady pass reads no group.
void Classify(DWORD pid, DWORD given, Outcome* o) {
  if (o->err == ERROR_ACCESS_DENIED) {
    o->cause = kOtherUser;
    return;
  }
  o->cause = o->err ? kRefused : kPinned;
  if (o->got == given) return;
  o->allowed = AllowedOf(pid);
  if (!o->allowed) return;
  if (!(given & ~o->allowed)) return;  // the group allows the whole rule: not why
  if (o->err == ERROR_INVALID_PARAMETER && !(given & o->allowed)) o->cause = kDisjoint;
  else if (!o->err && o->got == (given & o->allowed)) o->cause = kConfined;
}

// After a whole pass: the processes it did not meet have ended (or lost
// their rule).
void ForgetUnmet() {
  for (auto at = confined.begin(); at != confined.end();)
    at = at->second.pass == confinedPasses ? std::next(at) : confined.erase(at);
  std::lock_guard<std::mutex> hold(reportedLock);
  for (auto at = reported.begin(); at != reported.end();)
    at = at->second.pass == passes ? std::next(at) : reported.erase(at);
}

}  // namespace

namespace {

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
  ~NewProcesses() {
    if (starts) CloseHandle(starts);
  }
};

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
    const DWORD wait = std::min(left, Thread1LookInterval);
    if (StopAsked(wait)) return false;
    if (wait == left) return true;  // the pass is due: it looks at everything
    found.look.Look(MyProcessEnumerator, 0);
  }
}

}  // namespace

DWORD WINAPI Thread1(LPVOID) {
  // Stopped from outside only by request: ending a thread from outside can
  // leave the allocator's lock held.
  NewProcesses found;
  // Both before the pass, so that what starts during it is told or new.
  found.starts = OpenProgramStarts();
  // Where the system has no such word at all (Windows), the look is the way, not a fallback.
  if (!found.starts && GetLastError() != ERROR_NOT_SUPPORTED)
    TellLooks("the system's process events cannot be had", GetLastError());
  // With the events, the look's list serves only should their stream be lost.
  if (found.starts) found.look.Prime();
  while (!StopAsked(0)) {
    if (Thread1BeforePass) Thread1BeforePass();
    // What starts from here on is the look's; what runs already, the pass's.
    if (!found.starts) found.look.Prime();
    EnforcementPass();
    if (Thread1AfterPass) {
      int rules;
      {
        std::lock_guard<std::mutex> hold(containerLock);
        rules = container.RuleCount();  // as --list counts them: a line of mask 0 is none
      }
      Thread1AfterPass(rules, passHeld);
    }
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

// The system mask is read once a pass, not for every ruled process.
int EnforcementPass() {
  passHeld = 0;
  confinedPasses++;
  if (!Thread1Report) {
    int done = EnumProcs(MyProcessEnumerator, static_cast<LONG>(GetCPUMask()));
    if (done && !confined.empty()) ForgetUnmet();
    return done;
  }
  {
    std::lock_guard<std::mutex> hold(reportedLock);
    passes++;
  }
  int done = EnumProcs(MyProcessEnumerator, static_cast<LONG>(GetCPUMask()));
  if (done) ForgetUnmet();
  return done;
}

int PassHeld() { return passHeld; }

SetCount TakeSetCount() {
  SetCount taken = setCount;
  setCount = SetCount();
  return taken;
}

int MyProcessEnumerator(DWORD pid, WORD, const char* path, LONG user) {
  if (!path[0]) return 1;
  DWORD mask;
  {
    std::lock_guard<std::mutex> hold(containerLock);
    mask = container.Find(path);
  }
  if (!mask) return 1;
  // A rule carried from a bigger machine gives what this one has; the
  // system would refuse the whole mask.
  DWORD present = user ? static_cast<DWORD>(user) : GetCPUMask();
  DWORD given = mask & present;
  if (!given) {
    TellNoneHere(path, mask, present);
    return 1;
  }
  ForgetTold(path);
  // Compared on processors 0 to 31, all a rule can name: processors above
  // them that someone gave a process whose lower ones match stay; a process
  // that differs below gets the rule alone, which drops any above.
  const DWORD now = GetProcessAffinity(pid);
  if (now == given) {
    passHeld++;
    if (Thread1Report) StillThere(pid);
    return 1;
  }
  if (StillConfined(pid, given, now)) {
    if (Thread1Report) StillThere(pid);
    return 1;
  }
  Outcome o;
  o.err = TrySetProcessAffinity(static_cast<int>(pid), given);
  // The set tells nothing of what the system gave: only a read shows it.
  o.got = GetProcessAffinity(pid);
  if (o.got == given) passHeld++;
  Classify(pid, given, &o);
  if (o.cause == kConfined || o.cause == kDisjoint)
    confined[pid] = Confined{given, o.cause == kConfined ? o.got : now, o.allowed, confinedPasses, confinedPasses};
  if (Thread1Report && o.cause) Report(pid, path, given, o);
  return 1;
}

int MyProcessEnumerator_Set(DWORD pid, WORD, const char* path, LONG user) {
  // An empty fname must not match every nameless process.
  if (!path[0]) return 1;
  if (strcmpz(path, fname) != 0) return 1;
  // Every present processor that a box names means free: also on those no
  // box names, on a machine with more than 32.
  DWORD present = GetCPUMask();
  DWORD given = static_cast<DWORD>(user) & present;
  if (!given) return 1;
  setCount.matched++;
  if (given == present) FreeProcessAffinity(static_cast<int>(pid));
  else SetProcessAffinity(static_cast<int>(pid), given);
  if (GetProcessAffinity(pid) == given) setCount.held++;
  return 1;
}
