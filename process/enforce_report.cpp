// What a set came to, read back, and the account's line for it: pinned,
// another user's, cut or refused by the control group, refused by the system.
#include <string>

#include "process/enforce.h"
#include "process/enforce_parts.h"
#include "util/cpulist.h"

namespace pass {

DWORD AllowedOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return 0;
  DWORD_PTR allowed = 0;
  if (!GetProcessAllowedMask(process, &allowed)) allowed = 0;
  CloseHandle(process);
  return static_cast<DWORD>(allowed);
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

namespace {

// The account's line for a cause, the processors already written as lists.
void ReportLine(DWORD pid, const char* path, unsigned cause, DWORD err, const std::string& given,
                const std::string& got, const std::string& allowed) {
  if (cause == kRefused) {
    // Gone meanwhile is no refusal, and nothing to tell.
    HANDLE still = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!still) return;
    CloseHandle(still);
  }
  if (!FirstReport(pid, path, cause)) return;
  std::string what = std::string("pid ") + std::to_string(pid) + " (" + path + ")";
  if (cause == kPinned) Thread1Report("pinned " + what + " to CPU " + given);
  else if (cause == kOtherUser)
    Thread1Report("cannot pin " + what + " to CPU " + given +
                  ": another user's process, which this user may not change");
  else if (cause == kConfined)
    Thread1Report("pinned " + what + " to CPU " + got + " of its rule's " + given +
                  ": its control group confines it to CPU " + allowed);
  else if (cause == kDisjoint)
    Thread1Report("cannot pin " + what + " to CPU " + given + ": its control group confines it to CPU " + allowed);
  else
    Thread1Report("cannot pin " + what + " to CPU " + given + ": refused by the system (error " + std::to_string(err) +
                  ")");
}

}  // namespace

void Report(DWORD pid, const char* path, DWORD given, const Outcome& o) {
  ReportLine(pid, path, o.cause, o.err, FormatCpuList(given, ","), FormatCpuList(o.got, ","),
             FormatCpuList(o.allowed, ","));
}

CpuSet AllowedSetOf(DWORD pid, const CpuSet& want) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return CpuSet();
  DWORD_PTR mask = 0;
  if (!GetProcessAllowedMask(process, &mask)) mask = 0;
  CloseHandle(process);
  CpuSet allowed = CpuSet::FromMask(mask);
  const int known = static_cast<int>(sizeof mask * 8);
  if (mask && want.Highest() >= known) allowed.AddRange(known, want.Highest());
  return allowed;
}

void Classify(DWORD pid, const CpuSet& given, WideOutcome* o) {
  if (o->err == ERROR_ACCESS_DENIED) {
    o->cause = kOtherUser;
    return;
  }
  o->cause = o->err ? kRefused : kPinned;
  if (o->got == given) return;
  o->allowed = AllowedSetOf(pid, given);
  if (o->allowed.Empty() || o->allowed.Contains(given)) return;  // the group allows the whole rule: not why
  if (o->err == ERROR_INVALID_PARAMETER && !given.Intersects(o->allowed)) o->cause = kDisjoint;
  else if (!o->err && o->got == (given & o->allowed)) o->cause = kConfined;
}

void Report(DWORD pid, const char* path, const CpuSet& given, const WideOutcome& o) {
  // Above 63 the group's processors are not known: not told as its.
  ReportLine(pid, path, o.cause, o.err, FormatCpuSet(given), FormatCpuSet(o.got),
             FormatCpuSet(o.allowed & CpuSet::FromMask(~0ull)));
}

}  // namespace pass
