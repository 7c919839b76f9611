#include "platform/linux_kernel/thread_cache.h"

#include <sys/resource.h>

#include "platform/linux_kernel/proc_files.h"

namespace qv {

std::atomic<size_t> ThreadCache::budget_{0};

ThreadCache& KnownThreads() {
  static ThreadCache* cache = new ThreadCache;  // outlives every thread that reads masks
  return *cache;
}

void ThreadCache::Reserve() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t want = kSelectable + 2 * kMost;
    if (limit.rlim_cur < want && limit.rlim_max > limit.rlim_cur) {
      struct rlimit raised = limit;
      raised.rlim_cur = std::min(limit.rlim_max, want);
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur > kSelectable)
      budget_ = static_cast<size_t>(
          std::min<rlim_t>((limit.rlim_cur - kSelectable) / 2, kMost));
  });
}

void ReserveTaskFolders() { ThreadCache::Reserve(); }

bool TaskFolderState(pid_t pid, ino_t* folder, uid_t* owner, int* threads, bool* held) {
  *held = KnownThreads().Held(pid, folder, owner, threads);
  return *held || StatTaskFolder(pid, folder, owner, threads);
}

}  // namespace qv
