#include "platform/linux_kernel/thread_cache.h"

#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "platform/linux_kernel/proc_files.h"

namespace qv {

std::atomic<size_t> ThreadCache::budget_{0};

namespace {

// The number after the label, or false.
bool NumberAfter(const std::string& text, const char* label, unsigned long long* value) {
  size_t at = text.find(label);
  if (at == std::string::npos) return false;
  *value = strtoull(text.c_str() + at + strlen(label), nullptr, 10);
  return true;
}

}  // namespace

void ReadIdsState(IdsState* state, bool all) {
  const bool was = state->known;
  state->known = false;
  // Held open and read from its start: an open and a close cost three times
  // the read, which comes once for every process whose kept ids are checked.
  static const int loadavg = openat(ProcFolder(), "loadavg", O_RDONLY | O_CLOEXEC);
  // "1.00 0.50 0.20 RUNNING/THREADS LAST": the last two fields.
  char line[128];
  ssize_t got = loadavg < 0 ? -1 : pread(loadavg, line, sizeof line - 1, 0);
  if (got <= 0) return;
  line[got] = '\0';
  const char* slash = strchr(line, '/');
  if (!slash) return;
  char* end = nullptr;
  state->live = strtoull(slash + 1, &end, 10);
  state->cursor = static_cast<pid_t>(strtol(end, nullptr, 10));
  if (!all) {
    state->known = was;
    return;
  }
  std::string text;
  unsigned long long starts = 0, most = 0;
  if (!ReadSmallFile("stat", &text) || !NumberAfter(text, "\nprocesses ", &starts)) return;
  if (!ReadSmallFile("sys/kernel/pid_max", &text) || !NumberAfter(text, "", &most)) return;
  state->starts = starts;
  // After the last id the cursor starts again at 300, or at 1 inside a pid
  // namespace: the shorter round is the safe one to assume.
  state->range = most > 300 ? most - 300 : 0;
  state->known = state->range > 0;
}

size_t ThreadCache::Most() {
  static const size_t most = [] {
    std::string text;
    unsigned long long n = 0;
    if (ReadSmallFile("sys/kernel/pid_max", &text)) n = strtoull(text.c_str(), nullptr, 10);
    return std::max<size_t>(kMost, static_cast<size_t>(n));
  }();
  return most;
}

ThreadCache& KnownThreads() {
  static ThreadCache* cache = new ThreadCache;  // outlives every thread that reads masks
  return *cache;
}

void ThreadCache::Reserve() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t want = kSelectable + 2 * Most();
    if (limit.rlim_cur < want && limit.rlim_max > limit.rlim_cur) {
      struct rlimit raised = limit;
      raised.rlim_cur = std::min(limit.rlim_max, want);
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur > kSelectable)
      budget_ = static_cast<size_t>(
          std::min<rlim_t>((limit.rlim_cur - kSelectable) / 2, Most()));
  });
}

void ReserveTaskFolders() { ThreadCache::Reserve(); }

bool TaskFolderState(pid_t pid, ino_t* folder, uid_t* owner, int* threads, bool* held) {
  *held = KnownThreads().Held(pid, folder, owner, threads);
  return *held || StatTaskFolder(pid, folder, owner, threads);
}

}  // namespace qv
