// The threads of the processes whose masks were read, and their task
// folders held open, so that a pass lists no folder twice.
#pragma once

#include <sys/types.h>

#include <memory>
#include <vector>

#include "platform/win.h"

namespace qv {

// Where the kernel's allocator of process and thread ids stands.
struct IdsState {
  bool known = false;
  pid_t cursor = 0;               // the id handed out last
  unsigned long long starts = 0;  // processes and threads started since boot
  unsigned long long live = 0;    // threads that exist
  unsigned long long range = 0;   // ids the cursor goes round: pid_max less the reserved ones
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
// show to be unused since is asked of this process's thread group. Kept in
// pid order, as /proc lists processes and so a pass asks for them: the one
// after the last found is nearly always the next asked for, and is at hand
// in memory.
//
// The task folder that was listed stays open while the open-file limit has
// room (see ReserveTaskFolders): its stat then needs no look-up by path, and
// it only ever speaks of the process it was opened for (once that one has
// ended it counts no thread, whoever has the pid now). A process that a fresh
// listing of /proc no longer shows, or whose masks no read has asked for in a
// minute (six passes), is let go.
//
// Budget: every process there can be (pid_max, at least 16384; one more lets
// go of the one asked for longest ago), about 100 bytes each with their ids
// inline up to five threads; held folders as ReserveTaskFolders allows. What
// the kept ids and the held folders save a pass is measured by BM_SideBySide
// (bench/process_bench.cpp) and told in the README.
class ThreadCache {
 public:
  ThreadCache();
  ~ThreadCache();
  ThreadCache(const ThreadCache&) = delete;
  ThreadCache& operator=(const ThreadCache&) = delete;

  // The held folder's inode, owner and thread count; false when none is held
  // or its process has ended (the folder is then let go).
  bool Held(pid_t pid, ino_t* folder, uid_t* owner, int* threads);
  // The kept ids of the process, and the allocator's standing as of which
  // each of them was its own thread or no one's.
  bool Find(pid_t pid, ino_t folder, int threads, std::vector<pid_t>* tids, IdsState* since);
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
  bool Recheck(pid_t pid, const IdsState& since, int count, IdsState* now);
  // An id of a thread that has ended is handed out again only once the
  // allocator's cursor, going round, passes it anew. So while the cursor has
  // not gone round (fewer starts than half of the ids that were free; see
  // Recheck), an id outside the stretch it went over is still its own thread
  // or no one's; one inside may have been handed out again, at most once.
  // Not guarded against: a write to ns_last_pid (checkpoint and restore,
  // with their privilege) that moves the cursor back and then past `since`.
  static bool HandedOutSince(const IdsState& since, const IdsState& now, pid_t t);
  // The standing to keep with ids about to be listed: any reading from
  // before the listing serves, the older the safer.
  IdsState Standing();
  // task: the folder the ids were listed from, open, or -1; taken over.
  // since: a reading from before the listing (Standing).
  void Keep(pid_t pid, ino_t folder, const std::vector<pid_t>& tids, int task, const IdsState& since);
  // A fresh listing of every process, in pid order.
  void Listed(const std::vector<DWORD>& ids);

 private:
  struct State;  // what is kept, its lock, and the allocator's last reading
  std::unique_ptr<State> state_;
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
