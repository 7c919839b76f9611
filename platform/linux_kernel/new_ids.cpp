// New processes from the standing of the kernel's id allocator, which hands
// ids out in turn: the ids between two readings of its cursor are all that
// can have started between them, so a look at them alone replaces a listing
// of every process. Each is asked whether it leads a thread group, since
// threads take ids from the same allocator.
#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/linux_kernel/thread_cache.h"
#include "platform/win.h"

namespace qv {
namespace {

// Past so many ids, one listing of /proc costs less than asking each.
constexpr pid_t kMostAsked = 4096;
// The mark: the cursor in the low bits (pid_max is at most 2^22), the count
// of starts, cut to the rest, above it.
constexpr int kCursorBits = 22;
constexpr ULONGLONG kCursorMask = (1ull << kCursorBits) - 1;
constexpr ULONGLONG kStartsMask = (1ull << (64 - kCursorBits)) - 1;

ULONGLONG MarkOf(const IdsState& s) {
  return ((static_cast<ULONGLONG>(s.starts) & kStartsMask) << kCursorBits) |
         (static_cast<ULONGLONG>(s.cursor) & kCursorMask);
}

// A live process of that id (not a thread of one): tgkill finds a task only
// under its own group's id. EPERM: another user's, still a process.
bool LeadsAGroup(pid_t id) { return syscall(SYS_tgkill, id, id, 0) == 0 || errno == EPERM; }

}  // namespace
}  // namespace qv

using namespace qv;

BOOL ProcessesStartedSince(PULONGLONG mark, DWORD* ids, DWORD room, LPDWORD count) {
  if (!mark || !count || (room && !ids)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *count = 0;
  const ULONGLONG then = *mark;
  const pid_t from = static_cast<pid_t>(then & kCursorMask);
  // The cursor alone first: in a second with no start, that is all. Back at
  // the same id after a whole round within one look would take tens of
  // thousands of starts a second.
  IdsState now;
  now.known = true;
  ReadIdsState(&now, false);
  if (then != 0 && now.known && now.cursor == from) return TRUE;
  ReadIdsState(&now, true);
  *mark = now.known ? MarkOf(now) : 0;
  if (!now.known || then == 0) {
    SetLastError(ERROR_NO_DATA);
    return FALSE;
  }
  const ULONGLONG started = ((now.starts & kStartsMask) - (then >> kCursorBits)) & kStartsMask;
  const ULONGLONG free = now.range > now.live ? now.range - now.live : 0;
  // Gone round, or so many starts that it may have: every id may be new.
  if (now.cursor < from || 2 * started >= free || now.cursor - from > kMostAsked ||
      static_cast<DWORD>(now.cursor - from) > room) {
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  DWORD n = 0;
  for (pid_t id = from + 1; id <= now.cursor; ++id)
    if (LeadsAGroup(id)) ids[n++] = static_cast<DWORD>(id);
  *count = n;
  return TRUE;
}
