// Processes on Linux: a process handle is a pid and the rights it was opened
// with; its mask is the union of its threads' masks.
#include "platform/linux_kernel/process.h"

#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/linux_kernel/exe_name.h"
#include "platform/linux_kernel/kernel_threads.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/process_object.h"
#include "platform/linux_kernel/processors.h"
#include "platform/linux_kernel/rights.h"
#include "platform/linux_kernel/thread_cache.h"
#include "platform/win.h"

namespace qv {
namespace {

// A kept thread id that another process has taken since still answers an
// affinity read; asking the process's own group tells. The leader's id is
// the process's own and stays taken while the process lives. Asked after the
// read: the id would have had to be handed out twice in between, so go a
// whole round; asked before, one hand-out would have done.
bool InGroup(pid_t pid, pid_t tid) { return tid == pid || syscall(SYS_tgkill, pid, tid, 0) == 0 || errno == EPERM; }

// The union of the threads' sets; false when none could be read. ended:
// some thread was gone.
bool ReadThreadSets(const std::vector<pid_t>& tids, Processors* all, bool* ended) {
  // Kept from call to call, so that a read allocates nothing.
  thread_local Processors set;
  bool any = false;
  all->Clear();
  *ended = false;
  for (pid_t tid : tids) {
    if (!ReadAffinity(tid, &set)) {
      *ended = true;
      continue;
    }
    any = true;
    all->Or(set);
  }
  return any;
}

// After the reads of kept ids: whether each was still this process's
// thread, asking the group of those that may have been handed out again.
bool KeptStillOwn(pid_t pid, const std::vector<pid_t>& tids, const IdsState& since) {
  IdsState now;
  const bool vouched = KnownThreads().Recheck(pid, since, static_cast<int>(tids.size()), &now);
  for (pid_t tid : tids)
    if ((!vouched || ThreadCache::HandedOutSince(since, now, tid)) && !InGroup(pid, tid)) return false;
  return true;
}

}  // namespace

void KeepListing(const std::vector<DWORD>& ids, const std::vector<ino_t>& folders) {
  KnownKernelThreads().Listed(ids, folders);
  if (std::is_sorted(ids.begin(), ids.end())) {
    KnownThreads().Listed(ids);
  } else {
    std::vector<DWORD> sorted(ids);
    std::sort(sorted.begin(), sorted.end());
    KnownThreads().Listed(sorted);
  }
}

}  // namespace qv

using namespace qv;

HANDLE OpenProcess(DWORD access, BOOL, DWORD pid) {
  if (pid == 0 || pid > 0x7FFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  pid_t p = static_cast<pid_t>(pid);
  std::shared_ptr<ProcessObject> object;
  if (access & ~kReadRights) {
    object = std::make_shared<ProcessObject>(p, access);
    if (!MayChange(p, object.get())) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  } else {
    // Existence is all that reading needs, so another user's process and a
    // kernel thread still open, with no path. Reading the path first answers
    // both questions with one call for nearly every process.
    // Kept from call to call: its room is reused, and the object copies it.
    thread_local std::string path;
    bool there = false;
    if (ReadExePath(p, &path, &there)) {
      object = std::make_shared<ProcessObject>(p, access, path, false);
    } else if (there || kill(p, 0) == 0 || errno != ESRCH) {  // asked only when the reading did not tell
      object = std::make_shared<ProcessObject>(p, access, std::string(), true);
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  HANDLE h = InsertHandle(std::move(object));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

namespace qv {

bool ReadProcessProcessors(HANDLE process, std::shared_ptr<ProcessObject>* found, Processors* all) {
  std::shared_ptr<ProcessObject> object = ObjectOf<ProcessObject>(process);
  if (!object) return false;
  if (!object->Allows(PROCESS_QUERY_INFORMATION) && !object->Allows(PROCESS_QUERY_LIMITED_INFORMATION)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const pid_t pid = object->pid();
  if (found) *found = object;
  ino_t folder;
  int threads;
  if (!object->TakeTaskFolder(&folder, &threads)) {
    uid_t owner;
    bool held;
    if (!TaskFolderState(pid, &folder, &owner, &threads, &held)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  // Kept from call to call, so that a read of known threads allocates nothing.
  thread_local std::vector<pid_t> tids;
  auto list = [&] {
    int task;
    const IdsState since = KnownThreads().Standing();
    if (!ListThreads(pid, &tids, &task, &folder)) return false;
    KnownThreads().Keep(pid, folder, tids, task, since);
    return true;
  };
  bool listed = false;
  IdsState since;
  if (!KnownThreads().Find(pid, folder, threads, &tids, &since)) {
    if (!list()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    listed = true;
  }
  bool ended = false;
  bool any = ReadThreadSets(tids, all, &ended);
  if (!listed && (ended || !KeptStillOwn(pid, tids, since))) {  // the threads known from before are not all there
    if (!list()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    any = ReadThreadSets(tids, all, &ended);
  }
  if (!any) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace qv

BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
  if (!processMask || !systemMask) {
    // A wrong handle and missing rights are told first.
    std::shared_ptr<ProcessObject> object = ObjectOf<ProcessObject>(process);
    if (!object) return FALSE;
    const bool query = object->Allows(PROCESS_QUERY_INFORMATION) || object->Allows(PROCESS_QUERY_LIMITED_INFORMATION);
    SetLastError(query ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  thread_local Processors all;
  if (!ReadProcessProcessors(process, nullptr, &all)) return FALSE;
  *processMask = all.Mask();
  // Nearly every caller throws it away; a reading of the last 100 ms serves.
  *systemMask = RecentOnlineProcessorMask();
  return TRUE;
}

BOOL GetProcessAllowedMask(HANDLE process, PDWORD_PTR allowed) {
  std::shared_ptr<ProcessObject> object = ObjectOf<ProcessObject>(process);
  if (!object) return FALSE;
  if (!allowed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD_PTR online = RecentOnlineProcessorMask();
  Processors set;
  if (!ConfinedProcessors(object->pid(), &set)) {
    // Gone, or nothing confines it but the machine.
    if (kill(object->pid(), 0) != 0 && errno == ESRCH) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *allowed = online;
    return TRUE;
  }
  *allowed = online & MaskOfSet(set);
  return TRUE;
}

DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
