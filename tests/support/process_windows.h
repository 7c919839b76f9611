// Helpers for tests against real processes on Windows (and under Wine): start
// and end children, temporary folders, and the system's own view of a
// process's affinity. The Windows side of process_linux.h, as far as a test
// there needs it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"
#include "tests/support/tempdir.h"

namespace qvtest {

// Path of the built qv_sleeper.exe.
const char* SleeperPath();

// Copies an executable, making the folders on the way; true on success.
bool CopyExecutable(const std::string& from, const std::string& to);

// Starts exe with args and waits (up to 20 s) for its "ready" line; the
// process id, or 0 on failure. Children end with the test process at the
// latest, should it die.
DWORD StartReady(const std::string& exe, const std::vector<std::string>& args);
// Ends a child this test started, and waits for it.
void EndChild(DWORD pid);

// A child that ends with its scope.
class Child {
 public:
  Child() = default;
  Child(const std::string& exe, const std::vector<std::string>& args) : pid_(StartReady(exe, args)) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { End(); }
  DWORD pid() const { return pid_; }
  void End() {
    if (pid_) EndChild(pid_);
    pid_ = 0;
  }

 private:
  DWORD pid_ = 0;
};

// GetProcessAffinityMask of another process; 0 when it cannot be read.
DWORD ProcessMask(DWORD pid);
// The system's processors, bits 0 to 31, and their number.
DWORD SystemMask();
int SystemCount();

// Polls until done() or ms pass; true when done.
bool PollUntil(const std::function<bool()>& done, int ms = 10000);

}  // namespace qvtest
