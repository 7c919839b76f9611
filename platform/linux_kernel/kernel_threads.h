// The kernel threads known to the layer, so that a pass tells them with no
// read of their exe links.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win.h"

namespace qv {

// The kernel threads (processes of no group) found so far, by pid with their
// folder's inode, and the inodes that the last listing of /proc saw. One
// that the last second's listing saw with the folder it had when it was found
// is the same kernel thread: a pass then needs no call to tell it, not even
// the read of its exe link, for each of the hundred or more (an eighth of the
// processes on this machine, more on a small one). A process that the kernel
// starts to run a program (a usermode helper) has no group and no image until
// its exec, and its folder stays: one found in that moment is read again a
// minute later at most, as every kept one is.
// Budget: 4096 kernel threads (past that all are let go), and one listing of
// ids and inodes. Without it pass1/floor goes from 0.97 to 1.06 (medians of
// BM_SideBySide), few/floor from 0.98 to 1.08 and most/floor from 1.43 to 1.53.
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
    if (kept_.size() >= kMost) kept_.clear();
    kept_[pid] = Kept{folder, now};
  }

 private:
  static constexpr std::chrono::seconds kRecheck{60};
  static constexpr size_t kMost = 4096;  // kept at most; past that all are let go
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
    auto it = std::lower_bound(listed_.begin(), listed_.end(), pid, [](const Seen& s, pid_t p) { return s.pid < p; });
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

KernelThreads& KnownKernelThreads();

}  // namespace qv
