// Helpers for tests against real processes: start and end children, and
// wait for what they do. What each system adds to them (its process ids,
// its own view of a process's affinity) is declared in process_side.h, which
// the support library's include folder for the build's system provides.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "process_side.h"
#include "tests/support/tempdir.h"

namespace qvtest {

// Path of the built qv_sleeper.
const char* SleeperPath();

// Copies an executable, making the folders on the way; true on success.
bool CopyExecutable(const std::string& from, const std::string& to);

// Starts exe with args and waits up to 20 s for its "ready" line; kNoPid on
// failure. Children end with the test process at the latest, should it die.
Pid StartReady(const std::string& exe, const std::vector<std::string>& args);
// Ends a child this test started, and waits for it.
void EndChild(Pid pid);

// A child that ends with its scope.
class Child {
 public:
  Child() = default;
  Child(const std::string& exe, const std::vector<std::string>& args) : pid_(StartReady(exe, args)) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& o) noexcept : pid_(o.pid_) { o.pid_ = kNoPid; }
  Child& operator=(Child&& o) noexcept {
    if (this != &o) {
      End();
      pid_ = o.pid_;
      o.pid_ = kNoPid;
    }
    return *this;
  }
  ~Child() { End(); }
  Pid pid() const { return pid_; }
  void End() {
    if (pid_ != kNoPid) EndChild(pid_);
    pid_ = kNoPid;
  }

 private:
  Pid pid_ = kNoPid;
};

// Polls until done() or ms pass; true when done.
bool PollUntil(const std::function<bool()>& done, int ms = 10000);

}  // namespace qvtest
