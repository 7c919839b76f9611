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

void Report(DWORD pid, const char* path, DWORD given, const Outcome& o) {
  unsigned cause = o.cause;
  if (cause == kRefused) {
    // Gone meanwhile is no refusal, and nothing to tell.
    HANDLE still = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!still) return;
    CloseHandle(still);
  }
  if (!FirstReport(pid, path, cause)) return;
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
    Thread1Report("cannot pin " + what + " to CPU " + FormatCpuList(given, ",") + ": refused by the system (error " +
                  std::to_string(o.err) + ")");
}

}  // namespace pass
