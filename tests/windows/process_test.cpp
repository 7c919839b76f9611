// Process control against other, real processes through the real API (run
// under Wine): walked with their paths, found by name, pinned by the apply
// walk and by the enforcement thread, and a mask that something else changed
// set back.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "rules/container.h"
#include "rules/mydata.h"
#include "tests/support/process.h"

namespace {

struct Seen {
  DWORD pid;
  std::string path;
};
// The list is shared by walks and Collect only appends, so a test must clear it before calling
// EnumProcs.
std::vector<Seen> seen;  // the user value is 32 bits, too narrow for a pointer on Win64

int Collect(DWORD pid, WORD reserved, const char* path, LONG) {
  EXPECT_EQ(reserved, 0);
  seen.push_back({pid, path});
  return 1;
}

// Folds ASCII capitals only, so 'Q' (81) becomes 'q' (113) and other bytes stay. It works on a
// copy, which leaves exe_ in its original case.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Gives each test its own copy of the sleeper in a new temporary folder, so a rule or walk for
// exe_ matches no process but the test's children. Two processors are required so that lowest_ and
// highest_ differ and a move between them can be seen.
class OtherProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = qvtest::SystemMask();
    if (qvtest::SystemCount() < 2) GTEST_SKIP() << "needs two processors";
    // Two's complement negation keeps the lowest set bit alone: 0x0C & 0xFFFFFFF4 gives 0x04.
    lowest_ = system_ & (~system_ + 1);
    // Steps down from bit 31 to the first processor present, so 0x0F stops at 0x08. The loop ends
    // only if system_ is not 0.
    for (highest_ = 0x80000000u; !(highest_ & system_); highest_ >>= 1) {
    }
    dir_ = qvtest::MakeTempDir("qv-win-");
    ASSERT_FALSE(dir_.empty());
    // Capitals in the name: rules hold it lower-cased, lookups ignore case.
    std::string copy = (std::filesystem::path(dir_) / "QvTarget.exe").string();
    ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), copy)) << qvtest::SleeperPath();
    char full[MAX_PATH] = "";
    // The temporary folder may be named in short 8.3 form, while the tests compare exe_ with the
    // full path that the walk reports.
    ASSERT_NE(GetLongPathNameA(copy.c_str(), full, sizeof full), 0u);
    exe_ = full;
  }
  void TearDown() override { qvtest::RemoveTree(dir_); }

  DWORD system_ = 0, lowest_ = 0, highest_ = 0;
  std::string dir_, exe_;
};

TEST_F(OtherProcess, WalkFindAndMask) {
  qvtest::Child child(exe_, {"3"});
  ASSERT_NE(child.pid(), 0u);

  seen.clear();
  EXPECT_NE(EnumProcs(Collect, 0), 0);
  std::string path;
  // If the walk missed the child, path stays empty and the comparison below fails.
  for (const Seen& s : seen)
    if (s.pid == child.pid()) path = s.path;
  EXPECT_EQ(Lower(path), Lower(exe_)) << "the walk gives the main module's full path";

  // A writable array, because FindProcess upper-cases the name in place, as the check after the
  // call shows.
  char name[] = "qvtarget.exe";
  EXPECT_EQ(FindProcess(name), child.pid());
  EXPECT_STREQ(name, "QVTARGET.EXE");

  EXPECT_EQ(GetProcessAffinity(child.pid()), system_);
  // Each mask differs from the one before it, so a call that did nothing would fail the check. The
  // last step returns the child to all processors.
  for (DWORD mask : {lowest_, highest_, system_}) {
    SCOPED_TRACE(mask);
    SetProcessAffinity(static_cast<int>(child.pid()), mask);
    EXPECT_EQ(qvtest::ProcessMask(child.pid()), mask);
    EXPECT_EQ(GetProcessAffinity(child.pid()), mask);
  }
  // Refused: no processor, or one the system lacks.
  SetProcessAffinity(static_cast<int>(child.pid()), lowest_);
  // The child holds lowest_ at this point, so a refusal that reset the mask to all processors
  // would show too.
  SetProcessAffinity(static_cast<int>(child.pid()), 0);
  EXPECT_EQ(qvtest::ProcessMask(child.pid()), lowest_);
  // With all 32 bits present, ~system_ would be 0 and repeat the case above. With 0x0F it is
  // 0xFFFFFFF0, which names no present processor.
  if (system_ != 0xFFFFFFFFu) {
    SetProcessAffinity(static_cast<int>(child.pid()), ~system_);
    EXPECT_EQ(qvtest::ProcessMask(child.pid()), lowest_);
  }
}

TEST_F(OtherProcess, ApplyWalkPinsEveryInstanceOfThePath) {
  qvtest::Child a(exe_, {"2"}), b(exe_, {"2"});
  // The same program started from its original path, to show that the walk matches on the path and
  // not on what runs.
  qvtest::Child other(qvtest::SleeperPath(), {"2"});
  ASSERT_TRUE(a.pid() && b.pid() && other.pid());
  // The walk takes its target from the global fname and its mask from the LONG argument. The path
  // is lower-cased because rules hold it so, and fname is emptied afterwards so that no later walk
  // finds this target.
  strcpy(fname, Lower(exe_).c_str());
  EXPECT_NE(EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(lowest_)), 0);
  EXPECT_EQ(qvtest::ProcessMask(a.pid()), lowest_);
  EXPECT_EQ(qvtest::ProcessMask(b.pid()), lowest_);
  EXPECT_EQ(qvtest::ProcessMask(other.pid()), system_) << "another path is left alone";
  fname[0] = '\0';
}

// Freeing gives the whole system mask the process reads, as wide as the
// build's DWORD_PTR, not the 32 processors a box can name.
TEST_F(OtherProcess, FreeingGivesTheProcessItsWholeSystemMask) {
  qvtest::Child child(exe_, {"2"});
  ASSERT_NE(child.pid(), 0u);
  // Reads both masks at full DWORD_PTR width through a handle of its own, which is closed whether
  // or not the query worked. A failed open returns false.
  auto masks = [&](DWORD_PTR* process, DWORD_PTR* system) {
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, child.pid());
    BOOL ok = h && GetProcessAffinityMask(h, process, system);
    if (h) CloseHandle(h);
    return ok != FALSE;
  };
  DWORD_PTR process = 0, system = 0;
  SetProcessAffinity(static_cast<int>(child.pid()), lowest_);
  ASSERT_TRUE(masks(&process, &system));
  // Proves the child was pinned first; otherwise the equality after freeing could hold without any
  // work done.
  ASSERT_EQ(process, lowest_);
  FreeProcessAffinity(static_cast<int>(child.pid()));
  ASSERT_TRUE(masks(&process, &system));
  EXPECT_EQ(process, system);

  // Pins the child again, so that the apply walk also has something to free.
  SetProcessAffinity(static_cast<int>(child.pid()), highest_);
  strcpy(fname, Lower(exe_).c_str());
  EXPECT_NE(EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(GetCPUMask())), 0);
  fname[0] = '\0';
  ASSERT_TRUE(masks(&process, &system));
  EXPECT_EQ(process, system) << "the apply walk with every box's processor frees";
}

// A rule from a machine with more processors: the pass gives this machine's
// share of it; one with no share leaves the process alone and is told once.
TEST_F(OtherProcess, PassGivesThePresentProcessorsOfACarriedRule) {
  if (system_ == 0xFFFFFFFFu) GTEST_SKIP() << "every processor a rule can name is here";
  // Picks the lowest processor the system lacks: for 0x0F, 0xFFFFFFF0 & 0x10 gives 0x10. A full
  // mask would wrap to 0 here, hence the skip above.
  const DWORD absent = ~system_ & (system_ + 1);
  qvtest::Child child(exe_, {"3"});
  ASSERT_NE(child.pid(), 0u);
  // Static, so that the lambda can reach it without a capture.
  static std::vector<std::string> told;
  told.clear();
  Thread1Tell = [](const std::string& text) { told.push_back(text); };
  ENTRY rule = {};
  strcpy(rule.name, Lower(exe_).c_str());
  struct Case {
    const char* what;
    DWORD mask, after;
    size_t told;
  } cases[] = {
      {"present and absent", highest_ | absent, highest_, 0},
      {"absent only", absent, lowest_, 1},
      {"absent only, a pass later", absent, lowest_, 1},
  };
  // The cases run in order and share told, whose size is a running total: the third still expects
  // 1 because the second already reported. With system mask 0x0F, the first rule is 0x18 and
  // leaves 0x08, while the others are 0x10 and leave the child at 0x01.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from lowest_, so that a child the pass should leave alone can be told from
    // one it moved to highest_.
    SetProcessAffinity(static_cast<int>(child.pid()), lowest_);
    ASSERT_EQ(qvtest::ProcessMask(child.pid()), lowest_);
    rule.mask = c.mask;
    {
      std::lock_guard<std::mutex> hold(containerLock);
      // Takes out the previous case's rule for this path, so the pass sees only the new mask. The
      // lock ends with this block, before the pass runs.
      container.DeleteOldies(rule);
      ASSERT_GE(container.Add(&rule, sizeof rule), 0);
    }
    EXPECT_NE(EnforcementPass(), 0);
    EXPECT_EQ(qvtest::ProcessMask(child.pid()), c.after);
    EXPECT_EQ(told.size(), c.told);
  }
  Thread1Tell = nullptr;
  std::lock_guard<std::mutex> hold(containerLock);
  container.DeleteOldies(rule);
  // Checked once the callback and the rule are gone, so a failure here leaves neither behind for
  // the next test.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(rule.name), std::string::npos) << told[0];
}

TEST_F(OtherProcess, EnforcementThreadPinsOldAndNewInstancesAndSetsMasksBack) {
  qvtest::Child before(exe_, {"2"});
  ASSERT_NE(before.pid(), 0u);
  ENTRY rule = {};
  strcpy(rule.name, Lower(exe_).c_str());
  rule.mask = highest_;
  {
    std::lock_guard<std::mutex> hold(containerLock);
    ASSERT_GE(container.Add(&rule, sizeof rule), 0);
  }
  // The interval is shortened before the thread starts, so that passes come soon enough for the
  // polls below, and it is restored only after the thread has stopped.
  DWORD saved = Thread1Interval;
  Thread1Interval = 100;
  HANDLE thread = CreateThread(nullptr, 0, Thread1, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);

  EXPECT_TRUE(qvtest::PollUntil([&] { return qvtest::ProcessMask(before.pid()) == highest_; }));
  // Started only once the first child is pinned, so the pass that pinned that one cannot account
  // for this one.
  qvtest::Child after(exe_, {"2"});
  ASSERT_NE(after.pid(), 0u);
  EXPECT_TRUE(qvtest::PollUntil([&] { return qvtest::ProcessMask(after.pid()) == highest_; }))
      << "a new instance is pinned by a later pass";

  // Something else widens the mask; a pass sets it back.
  HANDLE h = OpenProcess(PROCESS_SET_INFORMATION, FALSE, before.pid());
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(SetProcessAffinityMask(h, system_));
  CloseHandle(h);
  EXPECT_TRUE(qvtest::PollUntil([&] { return qvtest::ProcessMask(before.pid()) == highest_; }));

  StopThread1(thread);
  // A timeout of 0 only tests the handle, so this fails if StopThread1 returned while the thread
  // was still running. The handle is still the caller's to close.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "stopped when StopThread1 returns";
  CloseHandle(thread);
  Thread1Interval = saved;
  std::lock_guard<std::mutex> hold(containerLock);
  container.DeleteOldies(rule);
  EXPECT_EQ(container.GetCount(), 0);
}

}  // namespace
