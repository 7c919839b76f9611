// A resident copy's start and stop, shared by the tray program and
// --headless: the rules in before the first pass, the thread joined on the
// way out, and a thread that cannot start told and survived. Real files in a
// fresh working folder; the user side of quorvane-cli, whose box is a line on
// standard error.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win.h"
#include "process/enforce.h"
#include "rules/container.h"
#include "services/errors.h"
#include "services/resident.h"
#include "tests/support/scratch.h"

namespace {

const char kRules[] = "/no/such/qv-resident-a|0003\r\n/no/such/qv-resident-b|0001\r\n";

int RuleCount() {
  std::lock_guard<std::mutex> hold(containerLock);
  return container.RuleCount();
}

// What the hooks saw, in the order they were called.
struct Seen {
  std::mutex lock;
  std::string calls;       // 'r' rulesRead, 'b' beforePass, 'a' afterPass
  int rulesAtRead = -1;    // the list when rulesRead was called
  bool ranAtRead = false;  // whether the thread ran by then
  int rulesAtFirstPass = -1;
  DWORD passThread = 0;  // the thread that ran the first pass
  HANDLE passDone = nullptr;
} seen;

void RulesRead(BOOL read) {
  std::lock_guard<std::mutex> hold(seen.lock);
  seen.calls += read ? 'r' : 'R';
  seen.rulesAtRead = RuleCount();
  seen.ranAtRead = thread != nullptr;
}
void BeforePass() {
  std::lock_guard<std::mutex> hold(seen.lock);
  seen.calls += 'b';
}
void AfterPass(int rules, int) {
  std::lock_guard<std::mutex> hold(seen.lock);
  seen.calls += 'a';
  if (seen.rulesAtFirstPass < 0) {
    seen.rulesAtFirstPass = rules;
    seen.passThread = static_cast<DWORD>(gettid());
  }
  SetEvent(seen.passDone);
}

class Resident : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    if (HasFatalFailure()) return;
    Put("data.txt", kRules);
    ResetExitSteps();
    seen.passDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(seen.passDone, nullptr);
  }
  void TearDown() override {
    // A failed case must not leave the thread running into the next.
    if (thread) {
      StopThread1(thread);
      CloseHandle(thread);
      thread = nullptr;
    }
    Thread1BeforePass = nullptr;
    Thread1AfterPass = nullptr;
    Thread1Report = nullptr;
    CloseHandle(seen.passDone);
    {
      std::lock_guard<std::mutex> hold(containerLock);
      MYDATA empty;
      container.Swap(empty);
    }
    EnteredScratch::TearDown();
  }
};

TEST_F(Resident, TheFirstPassHasTheRulesAndTheWayOutJoinsTheThread) {
  rulesErrorsInBox = false;
  ResidentHooks hooks;
  hooks.rulesRead = RulesRead;
  hooks.beforePass = BeforePass;
  hooks.afterPass = AfterPass;
  ASSERT_TRUE(StartResident(hooks));
  ASSERT_NE(thread, nullptr);
  // A whole minute: the first pass walks every process of a loaded machine.
  ASSERT_EQ(WaitForSingleObject(seen.passDone, 60000), WAIT_OBJECT_0) << "no pass ended";
  DWORD tid;
  {
    std::lock_guard<std::mutex> hold(seen.lock);
    EXPECT_EQ(seen.calls.substr(0, 3), "rba") << "the rules are read, then the first pass runs";
    EXPECT_EQ(seen.rulesAtRead, 2);
    EXPECT_FALSE(seen.ranAtRead) << "the thread started before the rules were in";
    EXPECT_EQ(seen.rulesAtFirstPass, 2) << "the first pass ran before the rules were in";
    tid = seen.passThread;
  }
  // A file taken away keeps the rules held, so what the way out writes is
  // the list itself.
  ASSERT_EQ(0, unlink("data.txt"));
  EXPECT_EQ(ExitSteps(nullptr), 0);
  EXPECT_EQ(thread, nullptr);
  EXPECT_EQ(Get(Path("data.txt")), kRules);
  // Joined, the thread leaves the kernel's list a moment later, on a busy
  // machine a long one; one that was not stopped would never leave.
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Exists(task) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(Exists(task)) << "the enforcement thread was not joined";
}

// The child of the death test below: with no room for a thread's stack,
// StartResident must say so, leave no thread, keep the rules and still let
// the way out save them. Each fault is one line on standard error; the
// result is their number.
int StartWithNoRoomForAThread(bool inBox) {
  rulesErrorsInBox = inBox;
  pthread_attr_t attr;
  size_t stack = 0;
  if (pthread_getattr_default_np(&attr) != 0 || pthread_attr_getstacksize(&attr, &stack) != 0) return 100;
  // Half a stack more than is mapped now: what StartResident allocates
  // besides fits, a thread does not.
  std::ifstream status("/proc/self/status");
  std::string line;
  unsigned long mappedKb = 0;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) mappedKb = std::stoul(line.substr(7));
  if (!mappedKb) return 101;
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = mappedKb * 1024 + stack / 2;
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 102;

  ::testing::internal::CaptureStderr();
  BOOL started = StartResident(ResidentHooks());
  DWORD error = GetLastError();
  std::string told = ::testing::internal::GetCapturedStderr();
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    fprintf(stderr, "%s\n", what.c_str());
    faults++;
  };
  if (started) fault("started, though no thread could be made");
  if (thread) fault("a thread handle was kept");
  if (!error) fault("GetLastError gives no reason");
  if (RuleCount() != 2) fault("the rules were not read: " + std::to_string(RuleCount()));
  const std::string line1 = "quorvane: cannot start the enforcement: ";
  if (told.rfind(line1, 0) != 0) fault("not told on standard error: [" + told + "]");
  const std::string box = "Quorvane: The rules cannot be enforced: ";
  if ((told.find(box) != std::string::npos) != inBox)
    fault(std::string(inBox ? "no box" : "a box where none belongs") + ": [" + told + "]");
  if (unlink("data.txt") != 0) fault("data.txt was not there");
  if (ExitSteps(nullptr) != 0) fault("the way out failed");
  std::ifstream saved("data.txt", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  if (bytes != kRules) fault("the way out wrote [" + bytes + "]");
  return faults;
}

TEST_F(Resident, AThreadThatCannotStartIsToldAndTheRulesAreKept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool inBox : {false, true}) {
    EXPECT_EXIT(
        {
          int faults = StartWithNoRoomForAThread(inBox);
          // The child ends here, past the fixture's own clean-up.
          if (chdir("/") == 0) qvtest::RemoveTree(dir_);
          _exit(faults);
        },
        ::testing::ExitedWithCode(0), "")
        << (inBox ? "the tray program, with a box" : "--headless, standard error alone");
  }
}

}  // namespace
