// Helpers for tests against real processes on Linux: start and end children,
// temporary folders, and the kernel's own view of a process's affinity.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace qvtest {

// Path of the built qv_sleeper.
const char* SleeperPath();

// base with folders added so that the whole path is exactly length bytes
// (at least two more than base); made by CopyExecutable when a file goes in.
std::string FolderOfLength(std::string base, size_t length);
// Copies an executable, making the folders on the way; true on success.
bool CopyExecutable(const std::string& from, const std::string& to);

// Starts qv_sleeper (or a copy of it) with args and --with-parent, and waits
// up to 20 s for its "ready" line; -1 on failure.
pid_t StartReady(const std::string& exe, const std::vector<std::string>& args);
// Ends a child this test started, and reaps it.
void EndChild(pid_t pid);

// A child that ends with its scope.
class Child {
 public:
  Child() = default;
  Child(const std::string& exe, const std::vector<std::string>& args) : pid_(StartReady(exe, args)) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& o) noexcept : pid_(o.pid_) { o.pid_ = -1; }
  Child& operator=(Child&& o) noexcept {
    if (this != &o) {
      End();
      pid_ = o.pid_;
      o.pid_ = -1;
    }
    return *this;
  }
  ~Child() { End(); }
  pid_t pid() const { return pid_; }
  void End() {
    if (pid_ > 0) EndChild(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The kernel's view: thread ids under /proc/PID/task, and each thread's
// Cpus_allowed_list as a mask of processors 0 to 31.
std::vector<pid_t> ThreadIds(pid_t pid);
uint32_t ThreadMask(pid_t pid, pid_t tid);
std::vector<uint32_t> ThreadMasks(pid_t pid);
// `taskset -p PID` (the main thread's mask); 0 when it fails.
uint32_t TasksetMask(pid_t pid);
// `taskset -a -p MASK PID`: every thread; true when taskset succeeded.
bool TasksetAll(pid_t pid, uint32_t mask);
// Online processors from /sys, bits 0 to 31, and their number.
uint32_t OnlineMask();
int OnlineCount();

// Waits until /proc/PID/exe reads as nothing, as it does once the main thread
// of a qv_sleeper --main-exits has ended; false after 10 s.
bool WaitMainThreadEnded(pid_t pid);

// Polls until done() or ms pass; true when done.
bool PollUntil(const std::function<bool()>& done, int ms = 10000);

}  // namespace qvtest
