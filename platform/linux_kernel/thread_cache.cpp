#include "platform/linux_kernel/thread_cache.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "platform/linux_kernel/proc_files.h"

namespace qv {

namespace {

// The number after the label, or false.
bool NumberAfter(const std::string& text, const char* label, unsigned long long* value) {
  size_t at = text.find(label);
  if (at == std::string::npos) return false;
  *value = strtoull(text.c_str() + at + strlen(label), nullptr, 10);
  return true;
}

// Processes kept: as many as there can be (pid_max, read once), at least
// kMost; one more lets go of the one asked for longest ago.
constexpr size_t kMost = 16384;
constexpr int kInline = 5;  // a cache line holds the entry of a process with so few
constexpr std::chrono::seconds kUnread{60};
// Up to so many threads, asking each of the group costs less than reading the cursor.
constexpr int kAskEach = 4;
// The cursor is read anew for every check; the count of starts, which
// costs much more to read, at most this long before (half a round of the
// free ids in that time: 350 000 starts a second with 7 000 free, as with
// 25 000 threads under the default pid_max).
constexpr std::chrono::milliseconds kStartsFresh{10};
// Held folders take numbers from kSelectable up, so that every other file
// of the program keeps a number that select() can take; how many may be
// held is settled once, at the program's start (ReserveTaskFolders).
constexpr int kSelectable = 1024;
std::atomic<size_t> budget{0};

size_t Most() {
  static const size_t most = [] {
    std::string text;
    unsigned long long n = 0;
    if (ReadSmallFile("sys/kernel/pid_max", &text)) n = strtoull(text.c_str(), nullptr, 10);
    return std::max<size_t>(kMost, static_cast<size_t>(n));
  }();
  return most;
}

}  // namespace

void ReadIdsState(IdsState* state, bool all) {
  const bool was = state->known;
  state->known = false;
  // Held open and read from its start: an open and a close would cost more
  // than the read, which comes once for every process whose kept ids are checked.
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

struct ThreadCache::State {
  struct Known {
    pid_t pid;
    int count;
    ino_t folder;
    pid_t few[kInline];
    int task = -1;
    std::chrono::steady_clock::time_point asked;  // the listing before the last read
    IdsState ids;                                 // as of which each id was its own thread or no one's
    std::vector<pid_t> many;
  };

  bool Held(pid_t pid, ino_t* folder, uid_t* owner, int* threads) {
    std::lock_guard<std::mutex> g(lock_);
    Known* k = Locate(pid);
    if (!k || k->task < 0) return false;
    struct stat st;
    if (fstat(k->task, &st) != 0 || st.st_nlink < 3) {
      LetGo(k);
      return false;
    }
    k->asked = listedAt_;
    *folder = st.st_ino;
    *owner = st.st_uid;
    *threads = static_cast<int>(st.st_nlink - 2);
    return true;
  }
  bool Find(pid_t pid, ino_t folder, int threads, std::vector<pid_t>* tids, IdsState* since) {
    std::lock_guard<std::mutex> g(lock_);
    Known* k = Locate(pid);
    if (!k || k->folder != folder || k->count != threads) return false;
    k->asked = listedAt_;
    const pid_t* ids = k->count <= kInline ? k->few : k->many.data();
    tids->assign(ids, ids + k->count);
    *since = k->ids;
    return true;
  }
  bool Recheck(pid_t pid, const IdsState& since, int count, IdsState* now) {
    std::lock_guard<std::mutex> g(lock_);
    if (!since.known || count <= kAskEach) return false;
    *now = IdsNow(true);
    if (!now->known || now->starts < since.starts) return false;
    const unsigned long long free = now->range > since.live ? now->range - since.live : 0;
    if (2 * (now->starts - since.starts) >= free) return false;
    // Unless another read has listed the process meanwhile: its ids are
    // vouched for from a reading before its listing, which this may follow.
    Known* k = Locate(pid);
    if (k && k->count == count && k->ids.cursor == since.cursor && k->ids.starts == since.starts) k->ids = *now;
    return true;
  }
  IdsState Standing() {
    std::lock_guard<std::mutex> g(lock_);
    return IdsNow(false);
  }
  void Keep(pid_t pid, ino_t folder, const std::vector<pid_t>& tids, int task, const IdsState& since) {
    std::lock_guard<std::mutex> g(lock_);
    Known* k = Locate(pid);
    if (!k) {
      if (known_.size() >= Most()) EvictOldest();
      auto at = std::lower_bound(known_.begin(), known_.end(), pid, Before);
      at = known_.insert(at, Known());
      at->pid = pid;
      k = &*at;
      next_ = static_cast<size_t>(at - known_.begin()) + 1;
    }
    LetGo(k);
    if (task >= 0) task = Placed(task);
    if (task >= 0) {
      k->task = task;
      ++held_;
    }
    k->folder = folder;
    k->asked = listedAt_;
    k->ids = since;
    k->count = static_cast<int>(tids.size());
    if (tids.size() <= kInline) {
      std::copy(tids.begin(), tids.end(), k->few);
      k->many.clear();
    } else {
      k->many = tids;
    }
  }
  void Listed(const std::vector<DWORD>& ids) {
    std::lock_guard<std::mutex> g(lock_);
    listedAt_ = std::chrono::steady_clock::now();
    idsRead_ = false;  // a pass follows: what it keeps is vouched for by a reading from before it
    size_t i = 0, kept = 0;
    for (Known& k : known_) {
      while (i < ids.size() && static_cast<pid_t>(ids[i]) < k.pid) ++i;
      if (i == ids.size() || static_cast<pid_t>(ids[i]) != k.pid || listedAt_ - k.asked > kUnread) {
        LetGo(&k);
        continue;
      }
      if (&known_[kept] != &k) known_[kept] = std::move(k);
      ++kept;
    }
    known_.resize(kept);
    next_ = 0;
  }

  IdsState IdsNow(bool fresh) {
    const auto now = std::chrono::steady_clock::now();
    // Unfresh, for ids about to be listed: any reading from before them.
    if (!idsRead_ || (fresh && now - idsAt_ > kStartsFresh)) {
      ReadIdsState(&ids_, true);
      idsRead_ = true;
      idsAt_ = now;
    } else if (fresh) {
      ReadIdsState(&ids_, false);
    }
    return ids_;
  }
  static bool Before(const Known& k, pid_t pid) { return k.pid < pid; }

  void LetGo(Known* k) {
    if (k->task < 0) return;
    close(k->task);
    k->task = -1;
    --held_;
    k->count = -1;  // read afresh
  }
  // Never all at once: a pass that asks for more than were kept would then
  // list every one of them again, each time.
  void EvictOldest() {
    auto oldest = std::min_element(known_.begin(), known_.end(),
                                   [](const Known& a, const Known& b) { return a.asked < b.asked; });
    if (oldest == known_.end()) return;
    LetGo(&*oldest);
    known_.erase(oldest);
    next_ = 0;
  }
  size_t Budget() const { return budget.load(std::memory_order_relaxed); }
  // The folder moved to its place, or closed (-1) when there is no room.
  int Placed(int task) {
    int moved = held_ < Budget() ? fcntl(task, F_DUPFD_CLOEXEC, kSelectable) : -1;
    close(task);
    return moved;
  }

  // The last one found again (asked for twice in a read), else looked for a
  // few steps on from it (past ended processes), then by halves.
  Known* Locate(pid_t pid) {
    if (next_ > 0 && next_ <= known_.size() && known_[next_ - 1].pid == pid) return &known_[next_ - 1];
    size_t i = next_;
    for (int step = 0; step < 4 && i < known_.size() && known_[i].pid < pid; ++step) ++i;
    if (i >= known_.size() || known_[i].pid != pid) {
      auto at = std::lower_bound(known_.begin(), known_.end(), pid, Before);
      if (at == known_.end() || at->pid != pid) return nullptr;
      i = static_cast<size_t>(at - known_.begin());
    }
    next_ = i + 1;
    return &known_[i];
  }

  std::mutex lock_;
  std::vector<Known> known_;  // by pid
  size_t next_ = 0;
  size_t held_ = 0;  // folders open
  std::chrono::steady_clock::time_point listedAt_;
  IdsState ids_;
  bool idsRead_ = false;
  std::chrono::steady_clock::time_point idsAt_;
};

ThreadCache::ThreadCache() : state_(new State) {}
ThreadCache::~ThreadCache() = default;

bool ThreadCache::Held(pid_t pid, ino_t* folder, uid_t* owner, int* threads) {
  return state_->Held(pid, folder, owner, threads);
}

bool ThreadCache::Find(pid_t pid, ino_t folder, int threads, std::vector<pid_t>* tids, IdsState* since) {
  return state_->Find(pid, folder, threads, tids, since);
}

bool ThreadCache::Recheck(pid_t pid, const IdsState& since, int count, IdsState* now) {
  return state_->Recheck(pid, since, count, now);
}

bool ThreadCache::HandedOutSince(const IdsState& since, const IdsState& now, pid_t t) {
  return now.cursor >= since.cursor ? t > since.cursor && t <= now.cursor : t > since.cursor || t <= now.cursor;
}

IdsState ThreadCache::Standing() { return state_->Standing(); }

void ThreadCache::Keep(pid_t pid, ino_t folder, const std::vector<pid_t>& tids, int task, const IdsState& since) {
  state_->Keep(pid, folder, tids, task, since);
}

void ThreadCache::Listed(const std::vector<DWORD>& ids) { state_->Listed(ids); }

ThreadCache& KnownThreads() {
  static ThreadCache* cache = new ThreadCache;  // outlives every thread that reads masks
  return *cache;
}

void ReserveTaskFolders() {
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
      budget = static_cast<size_t>(std::min<rlim_t>((limit.rlim_cur - kSelectable) / 2, Most()));
  });
}

bool TaskFolderState(pid_t pid, ino_t* folder, uid_t* owner, int* threads, bool* held) {
  *held = KnownThreads().Held(pid, folder, owner, threads);
  return *held || StatTaskFolder(pid, folder, owner, threads);
}

}  // namespace qv
