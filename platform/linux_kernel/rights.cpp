#include "platform/linux_kernel/rights.h"

#include <chrono>
#include <string>

#include "platform/linux_kernel/credentials.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/proc_text.h"
#include "platform/linux_kernel/thread_cache.h"

namespace qv {

// The kernel lets a caller change another process's affinity when its
// effective user is the target's real or effective user, or with CAP_SYS_NICE.
// The task folder's owner is the target's effective user (dumpable or not, as
// for every folder of /proc/PID that all may read), so the stat that counts
// its threads settles nearly every case; status is read for the real user
// only when it does not. A held folder's owner is as of its last look-up by
// path: a "no" from it is asked again by path. A stale "yes" (the process has
// since become another user's) costs nothing: the kernel refuses the set.
bool MayChange(pid_t pid, ProcessObject* object) {
  ino_t folder;
  uid_t owner;
  int threads;
  bool held = false;
  if (!TaskFolderState(pid, &folder, &owner, &threads, &held)) return false;
  const auto now = std::chrono::steady_clock::now();
  object->KeepTaskFolder(folder, threads, now);
  const Credentials own = OwnCredentials(now);
  const uid_t me = own.euid;
  if (owner == me) return true;
  if (own.sysNice) return true;
  if (held) {
    if (!StatTaskFolder(pid, &folder, &owner, &threads)) return false;
    object->KeepTaskFolder(folder, threads, now);
    if (owner == me) return true;
  }
  char path[48];
  ProcPath(path, pid, "status");
  std::string status;
  if (!ReadSmallFile(path, &status)) return false;
  uint32_t real, effective;
  if (!ReadStatusUids(status.data(), status.size(), &real, &effective)) return false;
  return me == real || me == effective;
}

}  // namespace qv
