// The enforcement pass over every process, and the apply walk that gives
// one program the processors just saved for it.
#include "process/enforce.h"

#include <chrono>
#include <mutex>

#include "process/affinity.h"
#include "process/enforce_parts.h"
#include "process/enum.h"
#include "rules/container.h"

void (*Thread1Tell)(const std::string& text);
void (*Thread1Report)(const std::string& text);
char fname[260];
CpuSet fprocessors;

namespace {
// Filled by the pass on the enforcement thread alone.
int passHeld;
int passSeen;
double passSeconds;

int PassVisit(DWORD pid, WORD reserved, const char* path, LONG user) {
  passSeen++;
  return MyProcessEnumerator(pid, reserved, path, user);
}
// Filled by the apply walk on its caller's thread, taken by TakeSetCount.
SetCount setCount;

// The apply walk's processors above 31, which no mask holds.
int SetWide(DWORD) { return 1; }
}  // namespace

// The system mask is read once a pass, not for every ruled process.
int EnforcementPass() {
  const auto start = std::chrono::steady_clock::now();
  passHeld = 0;
  passSeen = 0;
  const bool reporting = Thread1Report != nullptr;
  pass::PassStarts(reporting);
  int done = EnumProcs(PassVisit, static_cast<LONG>(GetCPUMask()));
  if (done) pass::ForgetUnmet(reporting);
  passSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return done;
}

int PassHeld() { return passHeld; }
int PassSeen() { return passSeen; }
double PassSeconds() { return passSeconds; }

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
    pass::TellNoneHere(path, mask, present);
    return 1;
  }
  pass::ForgetTold(path);
  // Compared on processors 0 to 31, all a rule can name: processors above
  // them that someone gave a process whose lower ones match stay; a process
  // that differs below gets the rule alone, which drops any above.
  const DWORD now = GetProcessAffinity(pid);
  if (now == given) {
    passHeld++;
    if (Thread1Report) pass::StillThere(pid);
    return 1;
  }
  if (pass::StillConfined(pid, given, now)) {
    if (Thread1Report) pass::StillThere(pid);
    return 1;
  }
  pass::Outcome o;
  o.err = TrySetProcessAffinity(static_cast<int>(pid), given);
  // The set tells nothing of what the system gave: only a read shows it.
  o.got = GetProcessAffinity(pid);
  if (o.got == given) passHeld++;
  pass::Classify(pid, given, &o);
  if (o.cause == pass::kConfined || o.cause == pass::kDisjoint)
    pass::RememberConfined(pid, given, o.cause == pass::kConfined ? o.got : now, o.allowed);
  if (Thread1Report && o.cause) pass::Report(pid, path, given, o);
  return 1;
}

int MyProcessEnumerator_Set(DWORD pid, WORD, const char* path, LONG user) {
  // An empty fname must not match every nameless process.
  if (!path[0]) return 1;
  if (strcmpz(path, fname) != 0) return 1;
  if (fprocessors.Wide()) return SetWide(pid);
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
