// The enforcement pass over every process, and the apply walk that gives
// one program the processors just saved for it.
#include "process/enforce.h"

#include <string.h>

#include <chrono>
#include <mutex>

#include "process/affinity.h"
#include "process/enforce_parts.h"
#include "process/enum.h"
#include "rules/at_rule.h"
#include "rules/container.h"
#include "rules/patterns.h"

void (*Thread1Tell)(const std::string& text);
void (*Thread1Report)(const std::string& text);
char fname[260];
CpuSet fprocessors;

namespace {
// Filled by the pass on the enforcement thread alone.
int passHeld;
int passSeen;
double passSeconds;

// PROCESS_ALL_ACCESS as GetProcessAffinity asks it.
const DWORD kFullAccess = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x0FFF;
typedef BOOL(WINAPI* SetProcessAffinityMaskFn)(HANDLE, DWORD_PTR);

// Where every processor this copy may give is in one group (all that a
// DWORD_PTR holds), a wide rule is held by the process's mask, read and set
// as a mask rule's is and at its cost; across groups, by the calls that
// span them, which cost more.
bool OneGroup(const CpuSet& system) { return system.Highest() < static_cast<int>(sizeof(DWORD_PTR) * 8); }

bool ReadMask(DWORD pid, DWORD_PTR* own) {
  HANDLE process = OpenProcess(kFullAccess, FALSE, pid);
  if (!process) return false;
  DWORD_PTR system = 0;
  const BOOL ok = GetProcessAffinityMask(process, own, &system);
  CloseHandle(process);
  return ok != FALSE;
}

bool ReadProcessors(DWORD pid, bool oneGroup, CpuSet* out) {
  if (!oneGroup) return GetProcessProcessors(pid, out);
  DWORD_PTR own = 0;
  if (!ReadMask(pid, &own)) return false;
  *out = CpuSet::FromMask(own);
  return true;
}

DWORD GiveProcessors(DWORD pid, bool oneGroup, const CpuSet& set) {
  if (!oneGroup) return TrySetProcessProcessors(static_cast<int>(pid), set);
  HMODULE kernel = LoadLibraryA("Kernel32.dll");
  if (!kernel) return GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND;
  SetProcessAffinityMaskFn setMask = reinterpret_cast<SetProcessAffinityMaskFn>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(kernel, "SetProcessAffinityMask")));
  DWORD err = setMask ? 0 : ERROR_PROC_NOT_FOUND;
  HANDLE process = setMask ? OpenProcess(kFullAccess, FALSE, pid) : nullptr;
  if (setMask && !process) err = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
  if (process) {
    if (!setMask(process, static_cast<DWORD_PTR>(set.Word(0))))
      err = GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER;
    CloseHandle(process);
  }
  FreeLibrary(kernel);
  return err;
}

// A rule of an "@" text: what it gives here, at any width. Beside the mask
// rules' way, which stays as it was.
int EnforceAt(DWORD pid, const char* path, const std::string& text) {
  const ResolvedSet& set = pass::ResolvedAt(text);
  pass::TellAt(path, text, set);
  const CpuSet& given = set.here;
  if (given.Empty()) return 1;
  const bool oneGroup = OneGroup(pass::SystemProcessors());
  CpuSet now;
  bool read;
  if (oneGroup) {
    // A process that holds its rule, as nearly all do at each pass, is told
    // by its mask alone, with no set made for it.
    DWORD_PTR own = 0;
    read = ReadMask(pid, &own);
    if (read && given.Words() == 1 && own == given.Word(0)) {
      passHeld++;
      if (Thread1Report) pass::StillThere(pid);
      return 1;
    }
    if (read) now = CpuSet::FromMask(own);
  } else {
    read = ReadProcessors(pid, oneGroup, &now);
  }
  if (read && now == given) {
    passHeld++;
    if (Thread1Report) pass::StillThere(pid);
    return 1;
  }
  if (read && pass::StillConfined(pid, given, now)) {
    if (Thread1Report) pass::StillThere(pid);
    return 1;
  }
  pass::WideOutcome o;
  o.err = GiveProcessors(pid, oneGroup, given);
  // The set tells nothing of what the system gave: only a read shows it.
  if (!ReadProcessors(pid, oneGroup, &o.got)) o.got = CpuSet();
  if (o.got == given) passHeld++;
  pass::Classify(pid, given, &o);
  if (o.cause == pass::kConfined || o.cause == pass::kDisjoint)
    pass::RememberConfined(pid, given, o.cause == pass::kConfined ? o.got : now, o.allowed);
  if (Thread1Report && o.cause) pass::Report(pid, path, given, o);
  return 1;
}

int PassVisit(DWORD pid, WORD reserved, const char* path, LONG user) {
  passSeen++;
  return MyProcessEnumerator(pid, reserved, path, user);
}
// Filled by the apply walk on its caller's thread, taken by TakeSetCount.
SetCount setCount;

// The apply walk of a set of processors (fprocessors), at any width: those
// of it the system gives, every one of them meaning free, as for a mask.
int SetProcessors(DWORD pid) {
  const CpuSet present = GetSystemProcessors();
  const CpuSet given = fprocessors & present;
  if (given.Empty()) return 1;
  setCount.matched++;
  if (given == present) FreeProcessAffinity(static_cast<int>(pid));
  else TrySetProcessProcessors(static_cast<int>(pid), given);
  CpuSet now;
  if (GetProcessProcessors(pid, &now) && now == given) setCount.held++;
  return 1;
}
}  // namespace

// The system mask is read once a pass, not for every ruled process.
int EnforcementPass() {
  const auto start = std::chrono::steady_clock::now();
  passHeld = 0;
  passSeen = 0;
  const bool reporting = Thread1Report != nullptr;
  pass::PassStarts(reporting);
  pass::SetsPassStarts();
  int done = EnumProcs(PassVisit, static_cast<LONG>(GetCPUMask()));
  if (done) pass::ForgetUnmet(reporting);
  passSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return done;
}

int PassHeld() { return passHeld; }
int PassSeen() { return passSeen; }
double PassSeconds() { return passSeconds; }

namespace {
// The programs that the rule just saved for fname is for: those of its path;
// for a pattern, those it matches that no other rule holds now.
bool HeldByApplied(const char* path) {
  if (!IsPatternRule(fname)) return strcmpz(path, fname) == 0;
  if (!MatchesPattern(fname, strlen(fname), path, strlen(path))) return false;
  std::lock_guard<std::mutex> hold(containerLock);
  RuleAt rule = HoldingRule(container, dirRules.rules, path);
  return !rule || (rule.list == &container && strcmpz(rule.entry()->name, fname) == 0);
}
}  // namespace

SetCount TakeSetCount() {
  SetCount taken = setCount;
  setCount = SetCount();
  return taken;
}

int MyProcessEnumerator(DWORD pid, WORD, const char* path, LONG user) {
  if (!path[0]) return 1;
  DWORD mask;
  // Kept from call to call: a pass copies a rule's text with no allocation.
  static thread_local std::string text;
  bool at = false;
  {
    std::lock_guard<std::mutex> hold(containerLock);
    RuleAt held = HoldingRule(container, dirRules.rules, path);
    mask = held ? held.entry()->mask : 0;
    if (held && !mask) at = AtTextAt(*held.list, held.at, &text);
  }
  if (at) return EnforceAt(pid, path, text);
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
  if (!HeldByApplied(path)) return 1;
  if (!fprocessors.Empty()) return SetProcessors(pid);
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
