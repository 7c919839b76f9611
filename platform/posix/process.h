// Process objects of the layer, shared by the process operations, "PSAPI.DLL"
// and "Kernel32.dll".
#pragma once

#include <sched.h>
#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/handles.h"

namespace qv {

struct ModuleInfo {
  HMODULE handle;
  std::string path;
};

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
  // taken once.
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

// What the text of an exe link says before anything is looked at on disk.
struct ExeLinkMarks {
  bool absolute = false;     // a path at all ("anon_inode:..." is none)
  bool deletedMark = false;  // ends in " (deleted)", with something before it
  bool memfdName = false;    // named as an anonymous memory file is
};
ExeLinkMarks MarksOfExeLink(const char* text, size_t n);
struct ExeLink : ExeLinkMarks {
  std::string path;  // the text as read
};
ExeLink ReadExeLinkText(const char* text, size_t n);

// What an exe link (/proc/PID/exe, /proc/PID/task/TID/exe) names: a path,
// an image that is no file, or nothing readable (errno says why). A relative
// link is taken from /proc.
enum class ExeName { kNamed, kNoFile, kUnread };
ExeName NameExeLink(const char* link, std::string* path);

// The main module's path from /proc/PID/exe (or a live thread's link once the
// main thread has ended), " (deleted)" dropped only for a removed file; false
// when refused or when the image is no file (an anonymous memory file).
// there, if given: whether the reading itself saw the process (refused, or
// its process group found); false tells nothing.
bool ReadExePath(pid_t pid, std::string* path, bool* there = nullptr);
// One line of /proc/PID/maps that maps a file by path.
struct MapsLine {
  uintptr_t start = 0;
  bool executable = false;
  unsigned major = 0, minor = 0;  // the file's device
  unsigned long long inode = 0;
  std::string path;  // as written, any " (deleted)" mark included
};
std::vector<MapsLine> ReadMapsText(const char* text, size_t n);
// The real and effective user of a /proc/PID/status text.
bool ReadStatusUids(const char* text, size_t n, uint32_t* real, uint32_t* effective);

// The mapped executable files other than the main module, in address order,
// each with the lowest address at which it is mapped.
bool ReadMappedModules(pid_t pid, const std::string& exe, std::vector<ModuleInfo>* modules);
// The ids of the process's threads; false when the process is gone.
bool ListThreads(pid_t pid, std::vector<pid_t>* tids);
// The same, with the task folder they were listed from left open in *task
// for the caller, and its inode.
bool ListThreads(pid_t pid, std::vector<pid_t>* tids, int* task, ino_t* folder);
// The inode of /proc/PID/task, its owner (the process's effective user) and
// the thread count; false when the process is gone.
bool StatTaskFolder(pid_t pid, ino_t* folder, uid_t* owner, int* threads);
// The processors of a list as the kernel writes them ("0-3,5,8-9") added to
// set, those past its room dropped; how many were added.
int ReadProcessorList(const char* text, size_t n, cpu_set_t* set);
// Processors 0 to 31, or to 63 on a 64-bit build, as Windows gives a mask.
DWORD_PTR MaskOfSet(const cpu_set_t& set);
// The online processors as a mask, and all of them in all when given; count
// (the mask's processors) may be null.
DWORD_PTR OnlineProcessorMask(DWORD* count, cpu_set_t* all = nullptr);
// The same, read again only when the last reading is older than 100 ms: for
// the system mask of affinity calls, which come by the thousand in a pass.
DWORD_PTR RecentOnlineProcessorMask(cpu_set_t* all = nullptr);
// What a process mask set gives each thread: its processors, but the system
// mask stands for every online processor, those it has no bit for included,
// so that setting it frees a process on a machine wider than a mask.
void ProcessorsToSet(DWORD_PTR mask, DWORD_PTR system, const cpu_set_t& online, cpu_set_t* set);

// What a listing of /proc saw: each process's id and its folder's inode,
// which a process that ends and one that takes its id never share.
void KeepListing(const std::vector<DWORD>& ids, const std::vector<ino_t>& folders);

// Reads a whole small file of /proc or /sys, a relative path taken from
// /proc; false when it cannot be opened.
bool ReadSmallFile(const char* path, std::string* text);

}  // namespace qv
