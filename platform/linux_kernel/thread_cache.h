// The threads of the processes whose masks were read, and their task
// folders held open, so that a pass lists no folder twice.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/win.h"

namespace qv {

// Where the kernel's allocator of process and thread ids stands.
struct IdsState {
  bool known = false;
  pid_t cursor = 0;                 // the id handed out last
  unsigned long long starts = 0;    // processes and threads started since boot
  unsigned long long live = 0;      // threads that exist
  unsigned long long range = 0;     // ids the cursor goes round: pid_max less the reserved ones
};
// The cursor and the live threads from /proc/loadavg; with all, also the
// starts (/proc/stat) and the range (pid_max). known false when one cannot be read.
void ReadIdsState(IdsState* state, bool all);

// Thread ids of the processes whose masks were read, by pid, with the inode
// of the task folder they were listed from. A read that finds the same folder
// (so the same process) with as many threads as were listed, each of them
// still there, takes them without listing the folder again: a new thread
// changes the count; an ended one fails its read, also when another process
// has taken its id meanwhile: each id that the allocator's standing does not
// show to be unused since is asked of this process's thread group. Kept in pid order, as /proc lists processes and so a pass
// asks for them: the one after the last found is nearly always the next
// asked for, and is at hand in memory.
//
// The task folder that was listed stays open while the open-file limit has
// room (see ReserveTaskFolders): its stat then needs no look-up by path, which costs
// nearly three times as much, and it only ever speaks of the process it was
// opened for (once that one has ended it counts no thread, whoever has the
// pid now). A process that a fresh listing of /proc no longer shows, or
// whose masks no read has asked for in a minute (six passes), is let go.
//
// Budget: every process there can be (pid_max, at least 16384; one more lets
// go of the one asked for longest ago), about 100 bytes each with their ids
// inline up to five threads; held folders as ReserveTaskFolders allows. Without the
// kept ids most/floor goes from 1.43 to 2.47 (medians of BM_SideBySide);
// without the held folders, from 1.43 to 1.60.
class ThreadCache {
 public:
  // The held folder's inode, owner and thread count; false when none is held
  // or its process has ended (the folder is then let go).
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
  // The kept ids of the process, and the allocator's standing as of which
  // each of them was its own thread or no one's.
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
  // After the masks of the kept ids were read: the standing now, in *now,
  // and from it the start of the process's next check (each id the caller
  // finds handed out again is asked of the thread group, and one that is no
  // longer the group's has it listed afresh). False when every id is to be
  // asked: too few for a reading to pay, or the cursor may have gone round.
  //
  // Taken after the reads, it vouches for them: an id that was passed by the
  // cursor neither since `since` nor in between was the same thread at its
  // read. A reading cannot serve other processes read after it: an id of a
  // thread that ended and was handed out to another process between that
  // reading and the read would slip through, and that other thread's mask
  // would be taken into this process's. The cursor stands just past the
  // newest ids, so ids next in its way are those of long-lived threads, the
  // very ones that are kept; and starts come in bursts (a make, a shell
  // loop), so no stretch of time is short enough to count on none.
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
  // An id of a thread that has ended is handed out again only once the
  // allocator's cursor, going round, passes it anew. So while the cursor has
  // not gone round (fewer starts than half of the ids that were free; see
  // Recheck), an id outside the stretch it went over is still its own thread
  // or no one's; one inside may have been handed out again, at most once.
  // Not guarded against: a write to ns_last_pid (checkpoint and restore,
  // with their privilege) that moves the cursor back and then past `since`.
  static bool HandedOutSince(const IdsState& since, const IdsState& now, pid_t t) {
    return now.cursor >= since.cursor ? t > since.cursor && t <= now.cursor
                                      : t > since.cursor || t <= now.cursor;
  }
  // The standing to keep with ids about to be listed: any reading from
  // before the listing serves, the older the safer.
  IdsState Standing() {
    std::lock_guard<std::mutex> g(lock_);
    return IdsNow(false);
  }
  // task: the folder the ids were listed from, open, or -1; taken over.
  // since: a reading from before the listing (Standing).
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
  // A fresh listing of every process, in pid order.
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

 // See ReserveTaskFolders.
  static void Reserve();

 private:
  // Processes kept: as many as there can be (pid_max, read once), at least
  // kMost; one more lets go of the one asked for longest ago.
  static constexpr size_t kMost = 16384;
  static size_t Most();
  static constexpr int kInline = 5;  // a cache line holds the entry of a process with so few
  static constexpr std::chrono::seconds kUnread{60};
  struct Known {
    pid_t pid;
    int count;
    ino_t folder;
    pid_t few[kInline];
    int task = -1;
    std::chrono::steady_clock::time_point asked;  // the listing before the last read
    IdsState ids;  // as of which each id was its own thread or no one's
    std::vector<pid_t> many;
  };

  // The cursor is read anew for every check; the count of starts, which
  // costs fifteen times as much, at most this long before (half a round of
  // the free ids in that time: 350 000 starts a second with 7 000 free, as
  // with 25 000 threads under the default pid_max).
  static constexpr std::chrono::milliseconds kStartsFresh{10};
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
  // Up to so many threads, asking each of the group costs less than reading the cursor.
  static constexpr int kAskEach = 4;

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
  // Held folders take numbers from kSelectable up, so that every other file
  // of the program keeps a number that select() can take; how many may be
  // held is settled once, at the program's start (ReserveTaskFolders).
  static constexpr int kSelectable = 1024;
  static std::atomic<size_t> budget_;
  size_t Budget() const { return budget_.load(std::memory_order_relaxed); }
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

ThreadCache& KnownThreads();

// Raises the soft limit of open files toward the hard one, for the folders
// that the cache holds, and settles how many it may hold: at most half of the
// room above kSelectable. Once, at the program's start, before its other
// threads (the program starts no other program that would inherit the
// limit); until then none is held. Later calls change nothing.
void ReserveTaskFolders();

// The task folder's state from the held folder, else by path. held: it came
// from the held one.
bool TaskFolderState(pid_t pid, ino_t* folder, uid_t* owner, int* threads, bool* held);

}  // namespace qv
