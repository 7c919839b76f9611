// The Linux side of tests/support/process.h: process ids, long paths, and
// the kernel's own view of a process's affinity.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

using Pid = pid_t;
constexpr Pid kNoPid = -1;
// Between two looks of PollUntil.
constexpr int kPollStepMs = 5;

// The kernel's allocator of process ids, as the tests on this machine share
// it: a test that moves it back (a write to ns_last_pid) holds it alone; one
// whose oracle is its cursor (the look) holds it with others of its kind.
// Across every test program and every run of the tests at once.
class AllocatorHold {
 public:
  explicit AllocatorHold(bool movesIt);
  ~AllocatorHold();
  AllocatorHold(const AllocatorHold&) = delete;
  AllocatorHold& operator=(const AllocatorHold&) = delete;

 private:
  int fd_;
};

// base with folders added so that the whole path is exactly length bytes
// (at least two more than base); made by CopyExecutable when a file goes in.
std::string FolderOfLength(std::string base, size_t length);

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
// The same to bit 63, for masks as wide as a 64-bit build's.
uint64_t OnlineMask64();
// Every online processor as the kernel lists it ("0-39"), and each thread's
// Cpus_allowed_list in the same form: a thread free on the whole machine has
// the same text, whatever the number of processors.
std::string OnlineList();
std::vector<std::string> ThreadLists(pid_t pid);

// Waits until /proc/PID/exe reads as nothing, as it does once the main thread
// of a qv_sleeper --main-exits has ended; false after 10 s.
bool WaitMainThreadEnded(pid_t pid);

}  // namespace qvtest
