// Process objects of the layer: what a process handle holds, shared by the
// process operations, "PSAPI.DLL" and "Kernel32.dll".
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux_kernel/handles.h"
#include "platform/linux_kernel/proc_files.h"

namespace qv {

class ProcessObject : public KernelObject {
 public:
  ProcessObject(pid_t pid, DWORD access) : pid_(pid), access_(access) {}
  // With the main module's path as an open for reading found it.
  ProcessObject(pid_t pid, DWORD access, const std::string& mainPath, bool refused) : pid_(pid), access_(access) {
    StoreMainPath(mainPath);
    mainState_.store(refused ? kRefused : kKnown, std::memory_order_relaxed);
  }
  pid_t pid() const { return pid_; }
  bool Allows(DWORD rights) const { return (access_ & rights) == rights; }

  // The main module's path. An open for reading reads it at once (that one
  // read also tells that the process exists); a process keeps its image for
  // its life, so the handle keeps the path.
  bool MainPath(std::string* path);
  // Hands the path to use(const char* text, size_t length) with no copy;
  // false when there is none.
  template <class F>
  bool WithMainPath(F use);
  // The same when the path is known already, with no read and no lock.
  template <class F>
  bool KnownMainPath(F use) const;

  // The module list that the last full module request found, so that naming
  // those modules needs no second read of the map.
  void KeepModules(std::vector<ModuleInfo> modules);
  bool FindModule(HMODULE handle, std::string* path);

  // What the open for full access saw of /proc/PID/task (its inode and the
  // thread count), for the first affinity read on this handle soon after;
  // taken once. Budget: one stat per handle, for 10 ms. Without it
  // most/floor goes from 1.43 to 1.58 (medians of BM_SideBySide).
  void KeepTaskFolder(ino_t folder, int threads, std::chrono::steady_clock::time_point seen);
  bool TakeTaskFolder(ino_t* folder, int* threads);

 private:
  pid_t pid_;
  DWORD access_;
  std::mutex lock_;
  std::vector<ModuleInfo> modules_;
  // The path is written once, before the state says kKnown (with release),
  // and never again: a reader that sees kKnown reads it with no lock. Up to
  // kShortPath bytes it lives in the object itself, as every process of
  // every pass is opened with its path: one allocation, not two.
  enum { kUnread, kKnown, kRefused };
  std::atomic<int> mainState_{kUnread};
  static constexpr size_t kShortPath = 240;
  size_t mainLength_ = 0;
  char mainShort_[kShortPath];
  std::string mainLong_;
  void StoreMainPath(const std::string& path);
  const char* MainText() const { return mainLength_ < kShortPath ? mainShort_ : mainLong_.data(); }
  bool taskSeen_ = false;
  ino_t taskFolder_ = 0;
  int threads_ = 0;
  std::chrono::steady_clock::time_point taskSeenAt_;
};

template <class F>
bool ProcessObject::KnownMainPath(F use) const {
  if (mainState_.load(std::memory_order_acquire) != kKnown) return false;
  use(MainText(), mainLength_);
  return true;
}

template <class F>
bool ProcessObject::WithMainPath(F use) {
  if (KnownMainPath(use)) return true;
  std::string path;
  if (!MainPath(&path)) return false;
  use(path.data(), path.size());
  return true;
}

// The handle of the main module. Not an address: no mapping starts at an odd
// address, so it cannot clash with the other modules' handles, and naming the
// main module needs no read of the map.
inline HMODULE MainModuleHandle() { return reinterpret_cast<HMODULE>(uintptr_t{1}); }

}  // namespace qv
