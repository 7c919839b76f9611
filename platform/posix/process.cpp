// Processes on Linux: a process handle is a pid and the rights it was opened
// with; its mask is the union of its threads' masks.
#include "platform/posix/process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <unordered_map>

#include "platform/win.h"

namespace qv {

void ProcessObject::KeepModules(std::vector<ModuleInfo> modules) {
  std::lock_guard<std::mutex> g(lock_);
  modules_ = std::move(modules);
}

bool ProcessObject::FindModule(HMODULE handle, std::string* path) {
  std::lock_guard<std::mutex> g(lock_);
  for (const ModuleInfo& m : modules_)
    if (m.handle == handle) {
      *path = m.path;
      return true;
    }
  return false;
}

void ProcessObject::StoreMainPath(const std::string& path) {
  mainLength_ = path.size();
  if (mainLength_ < kShortPath) memcpy(mainShort_, path.data(), mainLength_);
  else mainLong_ = path;
}

void ProcessObject::KeepTaskFolder(ino_t folder, int threads, std::chrono::steady_clock::time_point seen) {
  std::lock_guard<std::mutex> g(lock_);
  taskSeen_ = true;
  taskFolder_ = folder;
  threads_ = threads;
  taskSeenAt_ = seen;
}

bool ProcessObject::TakeTaskFolder(ino_t* folder, int* threads) {
  std::lock_guard<std::mutex> g(lock_);
  if (!taskSeen_) return false;
  taskSeen_ = false;
  // Threads may have come since a handle was opened long ago.
  if (std::chrono::steady_clock::now() - taskSeenAt_ > std::chrono::milliseconds(10)) return false;
  *folder = taskFolder_;
  *threads = threads_;
  return true;
}

bool ProcessObject::MainPath(std::string* path) {
  int state = mainState_.load(std::memory_order_acquire);
  if (state == kKnown) {
    path->assign(MainText(), mainLength_);
    return true;
  }
  if (state == kRefused) return false;
  if (!ReadExePath(pid_, path)) return false;
  std::lock_guard<std::mutex> g(lock_);
  // Two readers may race here; the first one's path stays, as readers that
  // saw kKnown may be reading it. A process keeps its image for life.
  if (mainState_.load(std::memory_order_relaxed) == kUnread) {
    StoreMainPath(*path);
    mainState_.store(kKnown, std::memory_order_release);
  }
  return true;
}

namespace {

// /proc held open, so that the names a pass asks for by the thousand are
// looked up from it, one step shorter. -1 when it cannot be opened: names
// are then written whole, and the calls that take a folder ignore it.
int ProcFolder() {
  static const int folder = open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return folder;
}

// "<pid>/<leaf>" below ProcFolder() (or "/proc/<pid>/<leaf>") without the
// cost of a formatted print: this runs for every process of every pass.
void ProcPath(char* out, pid_t pid, const char* leaf) {
  char digits[16];
  int n = 0;
  unsigned v = static_cast<unsigned>(pid);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (ProcFolder() < 0) {
    memcpy(out, "/proc/", 6);
    out += 6;
  }
  while (n) *out++ = digits[--n];
  *out++ = '/';
  strcpy(out, leaf);
}

const char kDeleted[] = " (deleted)";
constexpr size_t kDeletedLength = sizeof(kDeleted) - 1;

bool EndsDeleted(const char* text, size_t n) {
  return n > kDeletedLength && memcmp(text + n - kDeletedLength, kDeleted, kDeletedLength) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The device of anonymous memory files, learnt from one of our own.
dev_t MemfdDevice(bool* known) {
  static const struct Probe {
    bool known = false;
    dev_t dev = 0;
    Probe() {
      int fd = memfd_create("qv-probe", MFD_CLOEXEC);
      struct stat st;
      if (fd >= 0 && fstat(fd, &st) == 0) known = true, dev = st.st_dev;
      if (fd >= 0) close(fd);
    }
  } probe;
  *known = probe.known;
  return probe.dev;
}

// The link's text as a path. `link` is the /proc name it was read from, whose
// stat is the image itself. The kernel marks a removed file with " (deleted)",
// but a file may be called that: the mark goes only when the path does not
// lead to the image.
bool NameImage(const char* link, const char* text, size_t n, const ExeLinkMarks& marks, std::string* path) {
  if (!marks.absolute) return false;
  if (!marks.deletedMark && !marks.memfdName) {
    path->assign(text, n);
    return true;
  }
  struct stat image;
  if (fstatat(ProcFolder(), link, &image, 0) != 0) return false;  // the process ended
  bool known;
  dev_t memfd = MemfdDevice(&known);
  if (marks.memfdName && known && image.st_dev == memfd) return false;  // no file
  path->assign(text, n);
  struct stat named;
  if (marks.deletedMark && !(stat(path->c_str(), &named) == 0 && SameFile(named, image)))
    path->resize(n - kDeletedLength);
  return true;
}

// The kernel threads (processes of no group) found so far, by pid with their
// folder's inode, and the inodes that the last listing of /proc saw. One
// that the last second's listing saw with the folder it had when it was found
// is the same kernel thread: a pass then needs no call to tell it, not even
// the read of its exe link, for each of the hundred or more (an eighth of the
// processes on this machine, more on a small one). A process that the kernel
// starts to run a program (a usermode helper) has no group and no image until
// its exec, and its folder stays: one found in that moment is read again a
// minute later at most, as every kept one is.
class KernelThreads {
 public:
  void Listed(const std::vector<DWORD>& ids, const std::vector<ino_t>& folders) {
    std::lock_guard<std::mutex> g(lock_);
    listed_.clear();
    for (size_t i = 0; i < ids.size() && i < folders.size(); ++i)
      listed_.push_back(Seen{static_cast<pid_t>(ids[i]), folders[i]});
    auto byPid = [](const Seen& a, const Seen& b) { return a.pid < b.pid; };
    if (!std::is_sorted(listed_.begin(), listed_.end(), byPid)) std::sort(listed_.begin(), listed_.end(), byPid);
    listedAt_ = std::chrono::steady_clock::now();
  }
  // Asked for every process of every pass: one that was never kept is told
  // by the lookup alone.
  bool Still(pid_t pid) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = kept_.find(pid);
    if (it == kept_.end()) return false;
    const auto now = std::chrono::steady_clock::now();
    ino_t folder;
    return now - it->second.at < kRecheck && ListedFolder(pid, now, &folder) && folder == it->second.folder;
  }
  void Keep(pid_t pid) {
    std::lock_guard<std::mutex> g(lock_);
    const auto now = std::chrono::steady_clock::now();
    ino_t folder;
    if (!ListedFolder(pid, now, &folder)) return;
    if (kept_.size() >= 4096) kept_.clear();
    kept_[pid] = Kept{folder, now};
  }

 private:
  static constexpr std::chrono::seconds kRecheck{60};
  struct Seen {
    pid_t pid;
    ino_t folder;
  };
  struct Kept {
    ino_t folder;
    std::chrono::steady_clock::time_point at;
  };
  bool ListedFolder(pid_t pid, std::chrono::steady_clock::time_point now, ino_t* folder) const {
    if (now - listedAt_ > std::chrono::seconds(1)) return false;
    auto it = std::lower_bound(listed_.begin(), listed_.end(), pid,
                               [](const Seen& s, pid_t p) { return s.pid < p; });
    // A listing that could not make a process's inode writes 1 in its place.
    if (it == listed_.end() || it->pid != pid || it->folder <= 1) return false;
    *folder = it->folder;
    return true;
  }
  std::mutex lock_;
  std::vector<Seen> listed_;
  std::chrono::steady_clock::time_point listedAt_;
  std::unordered_map<pid_t, Kept> kept_;
};

KernelThreads& KnownKernelThreads() {
  static KernelThreads* known = new KernelThreads;  // outlives every thread that opens processes
  return *known;
}

// After the main thread has ended the process's own link reads as nothing;
// its live threads still have theirs.
ExeName NameFromThreads(pid_t pid, std::string* path, bool* there) {
  char dir[48];
  ProcPath(dir, pid, "task");
  // Kernel threads, most of the nameless, have no process group: one cheap
  // call spares them the listing, and tells that the process is there.
  pid_t group = getpgid(pid);
  if (there) *there = group >= 0;
  if (group == 0) KnownKernelThreads().Keep(pid);
  if (group <= 0) return ExeName::kUnread;
  int fd = openat(ProcFolder(), dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* tasks = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!tasks) {
    if (fd >= 0) close(fd);
    return ExeName::kUnread;
  }
  ExeName result = ExeName::kUnread;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    if (static_cast<pid_t>(atoi(e->d_name)) == pid) continue;
    result = NameExeLink((std::string(dir) + "/" + e->d_name + "/exe").c_str(), path);
    if (result == ExeName::kNamed) break;
  }
  closedir(tasks);
  return result;
}

bool HasSysNice() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_SYS_NICE / 32].effective & (1u << (CAP_SYS_NICE % 32))) != 0;
}

// The caller's effective user and whether it holds CAP_SYS_NICE, read again
// when the last reading is older than 100 ms or the process was forked since:
// a pass asks for every ruled process, and the program changes neither.
struct Credentials {
  uid_t euid;
  bool sysNice;
};
std::mutex credentialsLock;
Credentials own{0, false};
std::chrono::steady_clock::time_point ownRead;
std::atomic<bool> ownKnown{false};

Credentials OwnCredentials(std::chrono::steady_clock::time_point now) {
  static const bool hooked =
      pthread_atfork([] { credentialsLock.lock(); }, [] { credentialsLock.unlock(); },
                     [] {
                       ownKnown = false;
                       credentialsLock.unlock();
                     }) == 0;
  std::lock_guard<std::mutex> g(credentialsLock);
  if (!hooked || !ownKnown || now - ownRead > std::chrono::milliseconds(100)) {
    own = Credentials{geteuid(), HasSysNice()};
    ownRead = now;
    ownKnown = true;
  }
  return own;
}

// Thread ids of the processes whose masks were read, by pid, with the inode
// of the task folder they were listed from. A read that finds the same folder
// (so the same process) with as many threads as were listed, each of them
// still there, takes them without listing the folder again: a new thread
// changes the count; an ended one fails its read, also when another process
// has taken its id meanwhile, since each kept id is asked of this process's
// thread group. Kept in pid order, as /proc lists processes and so a pass
// asks for them: the one after the last found is nearly always the next
// asked for, and is at hand in memory.
//
// The task folder that was listed stays open while the open-file limit has
// room (see Budget): its stat then needs no look-up by path, which costs
// nearly three times as much, and it only ever speaks of the process it was
// opened for (once that one has ended it counts no thread, whoever has the
// pid now). A process that a fresh listing of /proc no longer shows, or
// whose masks no read has asked for in a minute (six passes), is let go.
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
  bool Find(pid_t pid, ino_t folder, int threads, std::vector<pid_t>* tids) {
    std::lock_guard<std::mutex> g(lock_);
    Known* k = Locate(pid);
    if (!k || k->folder != folder || k->count != threads) return false;
    k->asked = listedAt_;
    const pid_t* ids = k->count <= kInline ? k->few : k->many.data();
    tids->assign(ids, ids + k->count);
    return true;
  }
  // task: the folder the ids were listed from, open, or -1; taken over.
  void Keep(pid_t pid, ino_t folder, const std::vector<pid_t>& tids, int task) {
    std::lock_guard<std::mutex> g(lock_);
    Known* k = Locate(pid);
    if (!k) {
      if (known_.size() >= kMost) Clear();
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
    budget_ = -1;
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

 private:
  static constexpr size_t kMost = 16384;
  static constexpr int kInline = 5;  // a cache line holds the entry of a process with so few
  static constexpr std::chrono::seconds kUnread{60};
  struct Known {
    pid_t pid;
    int count;
    ino_t folder;
    pid_t few[kInline];
    int task = -1;
    std::chrono::steady_clock::time_point asked;  // the listing before the last read
    std::vector<pid_t> many;
  };
  static bool Before(const Known& k, pid_t pid) { return k.pid < pid; }

  void LetGo(Known* k) {
    if (k->task < 0) return;
    close(k->task);
    k->task = -1;
    --held_;
    k->count = -1;  // read afresh
  }
  void Clear() {
    for (Known& k : known_) LetGo(&k);
    known_.clear();  // ended processes go too
  }
  // Held folders take numbers from 1024 up, so that every other file of the
  // program keeps a number that select() can take, and at most half of the
  // room there. The soft limit is raised toward the hard one for them (the
  // program starts no other program that would inherit it). Read again after
  // each listing.
  static constexpr int kSelectable = 1024;
  size_t Budget() {
    if (budget_ < 0) {
      struct rlimit limit;
      budget_ = 0;
      if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        const rlim_t want = kSelectable + 2 * kMost;
        if (limit.rlim_cur < want && limit.rlim_max > limit.rlim_cur) {
          struct rlimit raised = limit;
          raised.rlim_cur = std::min(limit.rlim_max, want);
          if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
        }
        if (limit.rlim_cur > kSelectable)
          budget_ = static_cast<long>(std::min<rlim_t>((limit.rlim_cur - kSelectable) / 2, kMost));
      }
    }
    return static_cast<size_t>(budget_);
  }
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
  size_t held_ = 0;     // folders open
  long budget_ = -1;    // -1: not read since the last listing
  std::chrono::steady_clock::time_point listedAt_;
};

ThreadCache& KnownThreads() {
  static ThreadCache* cache = new ThreadCache;  // outlives every thread that reads masks
  return *cache;
}

// The task folder's state from the held folder, else by path. held: it came
// from the held one.
bool TaskFolderState(pid_t pid, ino_t* folder, uid_t* owner, int* threads, bool* held) {
  *held = KnownThreads().Held(pid, folder, owner, threads);
  return *held || StatTaskFolder(pid, folder, owner, threads);
}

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

// A kept thread id that another process has taken since still answers an
// affinity read; asking the process's own group tells. The leader's id is
// the process's own and stays taken while the process lives.
bool InGroup(pid_t pid, pid_t tid) {
  return tid == pid || syscall(SYS_tgkill, pid, tid, 0) == 0 || errno == EPERM;
}

// The union of the threads' masks; false when none could be read. ended:
// some thread was gone. kept: the ids come from an earlier listing.
bool ReadThreadMasks(pid_t pid, const std::vector<pid_t>& tids, bool kept, DWORD_PTR* mask, bool* ended) {
  bool any = false;
  *mask = 0;
  *ended = false;
  for (pid_t tid : tids) {
    cpu_set_t set;  // all of it written by a read that succeeds
    if ((kept && !InGroup(pid, tid)) || sched_getaffinity(tid, sizeof set, &set) != 0) {
      *ended = true;
      continue;
    }
    any = true;
    *mask |= MaskOfSet(set);
  }
  return any;
}

// Rights that only read the process.
constexpr DWORD kReadRights =
    PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;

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

bool ReadSmallFile(const char* path, std::string* text) {
  int fd = openat(ProcFolder(), path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text->clear();
  char buf[4096];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text->append(buf, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

ExeLinkMarks MarksOfExeLink(const char* text, size_t n) {
  ExeLinkMarks marks;
  // The kernel writes no NUL into a path; a text that has one is no path.
  marks.absolute = n > 0 && text[0] == '/' && !memchr(text, '\0', n);
  marks.deletedMark = EndsDeleted(text, n);
  marks.memfdName = n >= 7 && memcmp(text, "/memfd:", 7) == 0;
  return marks;
}

ExeLink ReadExeLinkText(const char* text, size_t n) {
  ExeLink link;
  link.path.assign(text, n);
  static_cast<ExeLinkMarks&>(link) = MarksOfExeLink(text, n);
  return link;
}

ExeName NameExeLink(const char* link, std::string* path) {
  char buf[4096];
  ssize_t n = readlinkat(ProcFolder(), link, buf, sizeof buf);
  if (n <= 0) return ExeName::kUnread;
  if (static_cast<size_t>(n) >= sizeof buf) return ExeName::kNoFile;  // cut
  const size_t length = static_cast<size_t>(n);
  return NameImage(link, buf, length, MarksOfExeLink(buf, length), path) ? ExeName::kNamed : ExeName::kNoFile;
}

bool ReadExePath(pid_t pid, std::string* path, bool* there) {
  if (KnownKernelThreads().Still(pid)) {  // no image, and there
    if (there) *there = true;
    return false;
  }
  char own[48];
  ProcPath(own, pid, "exe");
  ExeName name = NameExeLink(own, path);
  if (there) *there = name == ExeName::kUnread && errno == EACCES;
  // Another user's process (EACCES) has no other way in; a kernel thread or a
  // process whose main thread ended (ENOENT) is asked through its threads.
  if (name == ExeName::kUnread && errno == ENOENT) name = NameFromThreads(pid, path, there);
  return name == ExeName::kNamed;
}

namespace {

// Decimal or hex digits at *p, at most max in value; false when there are none.
bool Number(const char** p, const char* end, int base, unsigned long long max, unsigned long long* out) {
  unsigned long long v = 0;
  const char* q = *p;
  for (; q < end; ++q) {
    int d = *q >= '0' && *q <= '9' ? *q - '0'
            : base == 16 && *q >= 'a' && *q <= 'f' ? *q - 'a' + 10
                                                   : -1;
    if (d < 0) break;
    if (v > (max - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (q == *p) return false;
  *p = q;
  *out = v;
  return true;
}

bool Skip(const char** p, const char* end, char c) {
  if (*p >= end || **p != c) return false;
  ++*p;
  return true;
}

void SkipBlanks(const char** p, const char* end) {
  while (*p < end && (**p == ' ' || **p == '\t')) ++*p;
}

// "start-end perms offset major:minor inode   /path"; false for a line of
// any other form, an unnamed mapping or one named "[heap]" and the like.
bool ReadMapsLine(const char* p, const char* end, MapsLine* out) {
  unsigned long long start, stop, offset, major, minor, inode;
  if (!Number(&p, end, 16, UINTPTR_MAX, &start) || !Skip(&p, end, '-') ||
      !Number(&p, end, 16, UINTPTR_MAX, &stop) || !Skip(&p, end, ' '))
    return false;
  if (end - p < 5 || p[4] != ' ') return false;
  out->executable = p[2] == 'x';
  p += 5;
  if (!Number(&p, end, 16, ~0ull, &offset) || !Skip(&p, end, ' ') || !Number(&p, end, 16, 0xFFFFFFFF, &major) ||
      !Skip(&p, end, ':') || !Number(&p, end, 16, 0xFFFFFFFF, &minor) || !Skip(&p, end, ' ') ||
      !Number(&p, end, 10, ~0ull, &inode))
    return false;
  SkipBlanks(&p, end);
  if (p >= end || *p != '/') return false;
  out->start = static_cast<uintptr_t>(start);
  out->major = static_cast<unsigned>(major);
  out->minor = static_cast<unsigned>(minor);
  out->inode = inode;
  out->path.assign(p, static_cast<size_t>(end - p));
  return true;
}

// The mapped file's name: the kernel's " (deleted)" mark goes only when the
// named file is not the one mapped.
std::string MappedName(const MapsLine& line) {
  if (!EndsDeleted(line.path.data(), line.path.size())) return line.path;
  struct stat st;
  if (stat(line.path.c_str(), &st) == 0 && st.st_ino == line.inode && major(st.st_dev) == line.major &&
      minor(st.st_dev) == line.minor)
    return line.path;
  return line.path.substr(0, line.path.size() - kDeletedLength);
}

}  // namespace

bool ReadStatusUids(const char* text, size_t n, uint32_t* real, uint32_t* effective) {
  static const char kUid[] = "\nUid:";
  const char* end = text + n;
  const char* p = nullptr;
  for (const char* q = text; end - q >= 5; ++q)
    if (memcmp(q, kUid, 5) == 0) {
      p = q + 5;
      break;
    }
  if (!p) return false;
  unsigned long long r, e;
  SkipBlanks(&p, end);
  if (!Number(&p, end, 10, 0xFFFFFFFF, &r)) return false;
  SkipBlanks(&p, end);
  if (!Number(&p, end, 10, 0xFFFFFFFF, &e)) return false;
  *real = static_cast<uint32_t>(r);
  *effective = static_cast<uint32_t>(e);
  return true;
}

std::vector<MapsLine> ReadMapsText(const char* text, size_t n) {
  std::vector<MapsLine> lines;
  const char* end = text + n;
  for (const char* p = text; p < end;) {
    const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!eol) eol = end;
    MapsLine line;
    if (ReadMapsLine(p, eol, &line)) lines.push_back(std::move(line));
    p = eol + 1;
  }
  return lines;
}

bool ReadMappedModules(pid_t pid, const std::string& exe, std::vector<ModuleInfo>* modules) {
  char path[48];
  ProcPath(path, pid, "maps");
  std::string maps;
  if (!ReadSmallFile(path, &maps)) return false;
  struct Seen {
    uintptr_t base;
    std::string path;
    bool executable;
  };
  std::vector<Seen> seen;
  for (const MapsLine& line : ReadMapsText(maps.data(), maps.size())) {
    std::string file = MappedName(line);
    bool known = false;
    for (Seen& s : seen)
      if (s.path == file) {
        s.executable |= line.executable;
        if (line.start < s.base) s.base = line.start;
        known = true;
        break;
      }
    if (!known) seen.push_back(Seen{line.start, file, line.executable});
  }
  modules->clear();
  for (const Seen& s : seen)
    if (s.executable && s.path != exe)
      modules->push_back(ModuleInfo{reinterpret_cast<HMODULE>(s.base), s.path});
  return true;
}

bool ListThreads(pid_t pid, std::vector<pid_t>* tids, int* task, ino_t* folder) {
  char path[48];
  ProcPath(path, pid, "task");
  int fd = openat(ProcFolder(), path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  tids->clear();
  alignas(dirent64) char buf[4096];
  for (;;) {
    ssize_t got = getdents64(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const dirent64* e = reinterpret_cast<const dirent64*>(buf + at);
      at += e->d_reclen;
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      tids->push_back(static_cast<pid_t>(atoi(e->d_name)));
    }
  }
  if (tids->empty()) {
    close(fd);
    return false;
  }
  if (task) {
    struct stat st;
    if (fstat(fd, &st) == 0) {
      *task = fd;
      *folder = st.st_ino;
      return true;
    }
    *task = -1;
  }
  close(fd);
  return true;
}

bool ListThreads(pid_t pid, std::vector<pid_t>* tids) { return ListThreads(pid, tids, nullptr, nullptr); }

bool StatTaskFolder(pid_t pid, ino_t* folder, uid_t* owner, int* threads) {
  char path[48];
  ProcPath(path, pid, "task");
  struct stat st;
  // Two links and one for each thread; a process with none left is gone.
  if (fstatat(ProcFolder(), path, &st, 0) != 0 || st.st_nlink < 3) return false;
  *folder = st.st_ino;
  *owner = st.st_uid;
  *threads = static_cast<int>(st.st_nlink - 2);
  return true;
}

int ReadProcessorList(const char* text, size_t n, cpu_set_t* set) {
  const char* p = text;
  const char* end = text + n;
  int taken = 0;
  unsigned long long first, last;
  while (Number(&p, end, 10, ~0ull, &first)) {
    last = first;
    if (Skip(&p, end, '-') && !Number(&p, end, 10, ~0ull, &last)) break;
    for (unsigned long long cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu)
      if (!CPU_ISSET(cpu, set)) {
        CPU_SET(cpu, set);
        ++taken;
      }
    if (!Skip(&p, end, ',')) break;
  }
  return taken;
}

DWORD_PTR MaskOfSet(const cpu_set_t& set) {
  // The set's first word holds processors 0 on, in bit order, and is as wide
  // as a mask; taken whole, as every thread of every ruled process comes here.
  static_assert(sizeof set.__bits[0] == sizeof(DWORD_PTR), "a mask is one word of a processor set");
  return static_cast<DWORD_PTR>(set.__bits[0]);
}

DWORD_PTR OnlineProcessorMask(DWORD* count, cpu_set_t* all) {
  cpu_set_t online;
  CPU_ZERO(&online);
  std::string list;
  if (!ReadSmallFile("/sys/devices/system/cpu/online", &list) ||
      ReadProcessorList(list.data(), list.size(), &online) == 0) {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n < 1) n = 1;
    for (long cpu = 0; cpu < n && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &online);
  }
  DWORD_PTR mask = MaskOfSet(online);
  if (count) *count = static_cast<DWORD>(__builtin_popcountll(mask));
  if (all) *all = online;
  return mask;
}

void ProcessorsToSet(DWORD_PTR mask, DWORD_PTR system, const cpu_set_t& online, cpu_set_t* set) {
  if (mask == system) {
    *set = online;
    return;
  }
  CPU_ZERO(set);
  for (unsigned cpu = 0; cpu < 8 * sizeof mask; ++cpu)
    if (mask & (DWORD_PTR{1} << cpu)) CPU_SET(cpu, set);
}

DWORD_PTR RecentOnlineProcessorMask(cpu_set_t* all) {
  static std::mutex lock;
  static DWORD_PTR mask = 0;
  static cpu_set_t set;
  static std::chrono::steady_clock::time_point read;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> g(lock);
  if (!mask || now - read > std::chrono::milliseconds(100)) {
    mask = OnlineProcessorMask(nullptr, &set);
    read = now;
  }
  if (all) *all = set;
  return mask;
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

BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
  std::shared_ptr<ProcessObject> object = ObjectOf<ProcessObject>(process);
  if (!object) return FALSE;
  if (!object->Allows(PROCESS_QUERY_INFORMATION) && !object->Allows(PROCESS_QUERY_LIMITED_INFORMATION)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!processMask || !systemMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const pid_t pid = object->pid();
  ino_t folder;
  int threads;
  if (!object->TakeTaskFolder(&folder, &threads)) {
    uid_t owner;
    bool held;
    if (!TaskFolderState(pid, &folder, &owner, &threads, &held)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  // Kept from call to call, so that a read of known threads allocates nothing.
  thread_local std::vector<pid_t> tids;
  auto list = [&] {
    int task;
    if (!ListThreads(pid, &tids, &task, &folder)) return false;
    KnownThreads().Keep(pid, folder, tids, task);
    return true;
  };
  bool listed = false;
  if (!KnownThreads().Find(pid, folder, threads, &tids)) {
    if (!list()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    listed = true;
  }
  DWORD_PTR mask = 0;
  bool ended = false;
  bool any = ReadThreadMasks(pid, tids, !listed, &mask, &ended);
  if (ended && !listed) {  // the threads known from before are not all there
    if (!list()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    any = ReadThreadMasks(pid, tids, false, &mask, &ended);
  }
  if (!any) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *processMask = mask;
  // Nearly every caller throws it away; a reading of the last 100 ms serves.
  *systemMask = RecentOnlineProcessorMask();
  return TRUE;
}

DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
