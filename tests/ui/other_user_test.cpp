// The dialog's list and Save as an ordinary user, beside a process of another
// user that runs the same program: root, which the tests run as, may change
// every process, so only a user without that right shows which processes the
// program offers and changes. The user is a child that drops to "nobody" and
// then starts the dialog (offscreen), before which this program must not
// have started the user-interface layer: the test has its program to itself.
#include <gtest/gtest.h>

#include <grp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win.h"
#include "process/affinity.h"
#include "tests/support/process.h"
#include "ui/dialog.h"

namespace {

constexpr uid_t kNobody = 65534;

bool AllThreads(pid_t pid, uint32_t mask) {
  std::vector<uint32_t> masks = qvtest::ThreadMasks(pid);
  return !masks.empty() && masks == std::vector<uint32_t>(masks.size(), mask);
}

bool PinAll(pid_t pid, uint32_t mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < 32; ++cpu)
    if (mask & (1u << cpu)) CPU_SET(cpu, &set);
  std::vector<pid_t> tids = qvtest::ThreadIds(pid);
  for (pid_t tid : tids)
    if (sched_setaffinity(tid, sizeof set, &set) != 0) return false;
  return !tids.empty();
}

// What the child saw, as bits of its exit status.
enum : int {
  kOthersMaskRead = 1,
  kOwnMaskNotRead = 2,
  kNotOneRow = 4,
  kRowOfAnother = 8,
  kOwnNotSet = 16,
  kSetUp = 64,
};

struct Seen {
  std::string program;
  uint32_t own = 0;
  int failed = 0;
};
Seen* seen;

// The real dialog procedure; once it has filled its list, the user looks at
// the program's row and saves it with every processor ticked.
INT_PTR CALLBACK AsTheUser(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR r = MainDlgProc(dlg, msg, wp, lp);
  if (msg != WM_INITDIALOG) return r;
  int rows = 0, at = -1;
  int n = static_cast<int>(SendDlgItemMessageA(dlg, IDC_LIST, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[MAX_PATH + 1] = "";
    SendDlgItemMessageA(dlg, IDC_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    if (seen->program == text) ++rows, at = i;
  }
  if (rows != 1) {
    seen->failed |= kNotOneRow;
  } else {
    // Listed, the other user's instance, which the walk normally meets
    // first, would give the row its mask.
    DWORD mask = static_cast<DWORD>(SendDlgItemMessageA(dlg, IDC_LIST, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    if (mask != seen->own) seen->failed |= kRowOfAnother;
    SendDlgItemMessageA(dlg, IDC_LIST, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_LIST, LBN_SELCHANGE), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_DEFAULT, BN_CLICKED), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  EndDialog(dlg, 1);
  return r;
}

int AsNobody(const std::string& program, pid_t others, uint32_t own, const std::string& folder) {
  if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
      setresuid(kNobody, kNobody, kNobody) != 0 || chdir(folder.c_str()) != 0)
    return kSetUp;
  // Its own places, or the layer would make them in the shared /tmp.
  const std::string run = folder + "/run";
  if (mkdir(run.c_str(), 0700) != 0) return kSetUp;
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  pid_t mine = qvtest::StartReady(program, {});
  if (mine <= 0 || !PinAll(mine, own)) return kSetUp;
  Seen s;
  s.program = program;
  s.own = own;
  seen = &s;
  if (GetProcessAffinity(static_cast<DWORD>(others)) != 0) s.failed |= kOthersMaskRead;
  if (GetProcessAffinity(static_cast<DWORD>(mine)) != own) s.failed |= kOwnMaskNotRead;
  if (DialogBoxParamA(nullptr, "DIALOG", nullptr, AsTheUser, 0) != 1) s.failed |= kSetUp;
  if (!AllThreads(mine, GetCPUMask())) s.failed |= kOwnNotSet;
  qvtest::EndChild(mine);
  return s.failed;
}

TEST(OtherUser, ProcessOfAnotherUserIsNeitherReadNorListedNorChanged) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary user";
  const uint32_t online = qvtest::OnlineMask();
  if (__builtin_popcount(online) < 2) GTEST_SKIP() << "needs two processors";
  const uint32_t a = 1u << __builtin_ctz(online), b = 1u << __builtin_ctz(online & ~a);

  // One program that both users run, in a folder both may enter; the
  // ordinary user's working folder, where its Save writes data.txt.
  std::string dir = qvtest::MakeTempDir("qv-other-");
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  const std::string program = dir + "/Bin/QvTarget", work = dir + "/work";
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), program));
  ASSERT_EQ(0, mkdir(work.c_str(), 0700));
  ASSERT_EQ(0, chown(work.c_str(), kNobody, kNobody));

  pid_t others = qvtest::StartReady(program, {});
  ASSERT_GT(others, 0);
  ASSERT_TRUE(PinAll(others, a));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(AsNobody(program, others, b, work));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(AllThreads(others, a)) << "the other user's process was changed";
  qvtest::EndChild(others);
  qvtest::RemoveTree(dir);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: another user's mask read, 2: own mask not read, 4: not one row for "
                                       "the program, 8: the row has another user's mask, 16: own process not "
                                       "set by Save, 64: the user or the dialog could not be set up";
}

}  // namespace
