// The main dialog inside the real dialog manager of the layer (offscreen),
// with real processes whose affinity is read back from the kernel.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/testing.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "rules/container.h"
#include "rules/mydata.h"
#include "services/resident.h"
#include "services/instance.h"
#include "services/rules_file.h"
#include "ui/dialog.h"
#include "ui/globals.h"
#include "ui/tray.h"
#include "ui/traymenu.h"
#include "util/cpulist.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QTimer>
#include <QToolTip>

#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

// ---- the kernel's view -------------------------------------------------

using qvtest::ThreadIds;

// Every thread of the process has exactly this mask.
::testing::AssertionResult AllThreads(pid_t pid, DWORD mask) {
  std::vector<uint32_t> masks = qvtest::ThreadMasks(pid);
  if (masks.empty()) return ::testing::AssertionFailure() << "process " << pid << " has no threads";
  for (size_t i = 0; i < masks.size(); i++)
    if (masks[i] != mask)
      return ::testing::AssertionFailure()
             << "a thread of " << pid << " has mask " << std::hex << masks[i] << ", not " << mask;
  return ::testing::AssertionSuccess();
}

DWORD MainThreadMask(pid_t pid) { return qvtest::ThreadMask(pid, pid); }

void PinAll(pid_t pid, DWORD mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 32; i++)
    if (mask & ((DWORD)1 << i)) CPU_SET(i, &set);
  for (pid_t t : ThreadIds(pid)) sched_setaffinity(t, sizeof set, &set);
}

int Bits(DWORD m) { return __builtin_popcount(m); }

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

std::string ExePath(pid_t pid) {
  char buf[PATH_MAX];
  ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = 0;
  return buf;
}

// Of two processes, the one that a walk over the processes names first.
pid_t walkA, walkB, walkFirst;
pid_t FirstInWalk(pid_t a, pid_t b) {
  walkA = a;
  walkB = b;
  walkFirst = 0;
  EnumProcs(
      [](DWORD pid, WORD, const char*, LONG) {
        if (!walkFirst && ((pid_t)pid == walkA || (pid_t)pid == walkB)) walkFirst = (pid_t)pid;
        return 1;
      },
      0);
  return walkFirst;
}

// ---- the dialog under a script -----------------------------------------

// A step returns true when done, false to be tried again on the next tick.
using Step = std::function<bool(HWND)>;

struct Script {
  std::vector<Step> steps;
  size_t at = 0;
  Clock::time_point stepStart;
  bool timedOut = false;
  // Offscreen has no notification area, and there the layer minimises a
  // dialog with a tray icon in place of hiding it (the icon could not bring
  // it back). Taking the icon away again gives the hiding that users of a
  // notification area see.
  bool dropIcon = true;
  // Hide the dialog before its first hide tick, as the dialog manager of a
  // busy machine leaves it: not yet shown when that tick comes.
  bool lateShow = false;
  std::chrono::seconds stepDeadline = std::chrono::seconds(10);
};
Script* script;

const UINT_PTR kStepTimer = 77;
const UINT kNotYetShown = WM_USER + 77;

// MainDlgProc sees every message the dialog manager delivers; the script's
// own timer drives the steps and ends with "&Exit".
INT_PTR CALLBACK Harness(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kStepTimer) {
    Script& s = *script;
    if (s.at < s.steps.size()) {
      if (s.steps[s.at](dlg)) {
        s.at++;
        s.stepStart = Clock::now();
      } else if (Clock::now() - s.stepStart > s.stepDeadline) {
        ADD_FAILURE() << "step " << s.at << " did not finish in time";
        s.timedOut = true;
        s.at = s.steps.size();
      }
    }
    if (s.at == s.steps.size()) {
      KillTimer(dlg, kStepTimer);
      SendMessageA(dlg, WM_COMMAND, IDC_EXIT, 0);
    }
    return TRUE;
  }
  if (msg == kNotYetShown) {
    ShowWindow(dlg, SW_HIDE);
    return TRUE;
  }
  INT_PTR r = MainDlgProc(dlg, msg, wp, lp);
  if (msg == WM_INITDIALOG) {
    if (script->dropIcon) {
      EXPECT_TRUE(TrayMessage(dlg, NIM_DELETE, 1, icon, "Quorvane ")) << "no icon added";
    }
    script->stepStart = Clock::now();
    SetTimer(dlg, kStepTimer, 20, NULL);
    if (script->lateShow) PostMessageA(dlg, kNotYetShown, 0, 0);
  }
  return r;
}

// endsItself: the dialog is to end by itself before the script's last step.
INT_PTR RunDialog(std::vector<Step> steps, bool dropIcon = true, bool lateShow = false, bool endsItself = false,
                  std::chrono::seconds stepDeadline = std::chrono::seconds(10)) {
  Script s;
  s.stepDeadline = stepDeadline;
  s.steps = std::move(steps);
  s.dropIcon = dropIcon;
  s.lateShow = lateShow;
  script = &s;
  INT_PTR r = DialogBoxParamA(NULL, "DIALOG", NULL, Harness, 0);
  if (endsItself) EXPECT_LT(s.at, s.steps.size()) << "the dialog did not end by itself";
  else EXPECT_EQ(s.at, s.steps.size()) << "the dialog ended before its script";
  script = nullptr;
  return r;
}

// ---- list box and boxes --------------------------------------------------

LRESULT List(HWND dlg, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  return SendDlgItemMessageA(dlg, IDC_LIST, msg, wp, lp);
}

std::string ItemText(HWND dlg, int i) {
  char buf[MAX_PATH + 1] = {0};
  if (List(dlg, LB_GETTEXT, (WPARAM)i, (LPARAM)buf) == LB_ERR) return "<LB_ERR>";
  return buf;
}

std::vector<int> ItemsWithText(HWND dlg, const std::string& text) {
  std::vector<int> out;
  int n = (int)List(dlg, LB_GETCOUNT);
  for (int i = 0; i < n; i++)
    if (ItemText(dlg, i) == text) out.push_back(i);
  return out;
}

DWORD Boxes(HWND dlg) {
  DWORD m = 0;
  for (int i = 0; i < 32; i++)
    if (IsDlgButtonChecked(dlg, IDC_CPU0 + i) == BST_CHECKED) m |= (DWORD)1 << i;
  return m;
}

void Tick(HWND dlg, DWORD mask) {
  for (int i = 0; i < 32; i++) CheckDlgButton(dlg, IDC_CPU0 + i, (mask >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
}

// What the list box tells its dialog when the user picks an entry.
void UserSelects(HWND dlg, int i) {
  List(dlg, LB_SETCURSEL, (WPARAM)i);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_LIST, LBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, IDC_LIST));
}

void Command(HWND dlg, int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// ---- fixture ---------------------------------------------------------------

// Ways for a save to fail that hold for root too.
enum class Failure { kReadOnly, kFolderInItsPlace };

class Dialog : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    if (HasFatalFailure()) return;
    while (container.GetCount() > 0) container.Del(0);
    fname[0] = 0;
    ventana = NULL;
    system_ = GetCPUMask();
    ResetExitSteps();
    LoadRules();  // no data.txt here: nothing read, and nothing refused
  }

  void TearDown() override {
    for (pid_t p : children_) qvtest::EndChild(p);
    while (container.GetCount() > 0) container.Del(0);
    QvSetModuleAbsent("PSAPI.DLL", false);
    QvAnswerMessageBoxes(nullptr, nullptr);
    if (hold_ != INVALID_HANDLE_VALUE) CloseHandle(hold_);
    EnteredScratch::TearDown();
  }

  // A copy of the helper program under a name with capitals, so that the
  // list shows them and the rule does not.
  std::string HelperCopy() {
    std::string to = dir_ + "/Bin/QvSleeper";
    EXPECT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), to));
    return to;
  }

  pid_t Start(const std::string& path) {
    pid_t pid = qvtest::StartReady(path, {});
    EXPECT_GT(pid, 0) << path;
    if (pid > 0) children_.push_back(pid);
    EXPECT_EQ(ExePath(pid), path);
    return pid;
  }

  void NeedTwoProcessors() {
    if (Bits(system_) < 2) GTEST_SKIP() << "needs two processors";
  }

  void WriteRules(const std::string& bytes) {
    std::ofstream(dir_ + "/data.txt", std::ios::binary) << bytes;
    LoadRules();
  }

  void MakeSaveFail(Failure f) {
    switch (f) {
      case Failure::kReadOnly:  // refused to root too, as Windows refuses a read-only file
        ASSERT_EQ(chmod("data.txt", 0444), 0);
        break;
      case Failure::kFolderInItsPlace:
        ASSERT_EQ(unlink("data.txt"), 0);
        ASSERT_EQ(mkdir("data.txt", 0700), 0);
        break;
    }
  }

  HANDLE hold_ = INVALID_HANDLE_VALUE;
  std::vector<pid_t> children_;
  DWORD system_ = 0;
};

TEST_F(Dialog, ListHoldsRunningProcessesWithTheirMasks) {
  NeedTwoProcessors();
  std::string helper = HelperCopy();
  pid_t a = Start(helper);
  pid_t b = Start(helper);
  DWORD low = 1;
  PinAll(a, low);
  const std::string self = ExePath(getpid());

  RunDialog({[&](HWND dlg) {
    // Filled at creation, nothing selected yet.
    EXPECT_EQ(ventana, dlg);
    EXPECT_EQ(List(dlg, LB_GETCURSEL), LB_ERR);
    std::vector<int> at = ItemsWithText(dlg, helper);
    EXPECT_EQ(at.size(), 1u) << "one entry for the program, in the system's letter case";
    if (!at.empty()) {
      EXPECT_EQ((DWORD)List(dlg, LB_GETITEMDATA, (WPARAM)at[0]), FirstInWalk(a, b) == a ? low : system_)
          << "item data are the mask of the instance that the walk meets first";
    }
    std::vector<int> mine = ItemsWithText(dlg, self);
    EXPECT_EQ(mine.size(), 1u);
    if (!mine.empty()) {
      EXPECT_EQ((DWORD)List(dlg, LB_GETITEMDATA, (WPARAM)mine[0]), MainThreadMask(getpid()));
    }
    int n = (int)List(dlg, LB_GETCOUNT);
    for (int i = 0; i < n; i++) {
      EXPECT_NE(ItemText(dlg, i), "") << "entry " << i << " has no path";
      EXPECT_NE((DWORD)List(dlg, LB_GETITEMDATA, (WPARAM)i), 0u) << ItemText(dlg, i);
      if (i > 0) {
        EXPECT_LT(strcasecmp(ItemText(dlg, i - 1).c_str(), ItemText(dlg, i).c_str()), 0)
            << "entries " << i - 1 << " and " << i << " out of order or the same";
      }
    }
    // The boxes of absent processors are off from the start.
    DWORD online = qvtest::OnlineMask();
    EXPECT_EQ(system_, online);
    for (int i = 0; i < 32; i++)
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, IDC_CPU0 + i)) != FALSE, ((online >> i) & 1) != 0) << "box " << i;
    return true;
  }});
}

// Only names that a rule can hold are offered: a save of any other would store
// another program's name, or write a line of its own into the file.
TEST_F(Dialog, ListOffersOnlyNamesARuleCanHold) {
  const std::string longest = qvtest::FolderOfLength(dir_ + "/Long", 250) + "/QvTarget";
  const std::string longer = longest + std::string(41, 'x');  // cut, it would read as longest
  const std::string bar = dir_ + "/Bin/Qv|Bar", exited = dir_ + "/Bin/QvExited";
  const std::string lf = dir_ + "/Bin/Qv\n/usr/bin/victim", cr = dir_ + "/Bin/Qv\rCr";
  std::map<std::string, pid_t> pids;
  for (const std::string& exe : {longest, longer, bar, lf, cr, exited}) {
    ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), exe)) << exe;
    std::vector<std::string> args;
    if (exe == exited) args = {"3", "--main-exits"};
    pid_t pid = qvtest::StartReady(exe, args);
    ASSERT_GT(pid, 0) << exe;
    children_.push_back(pid);
    pids[exe] = pid;
  }
  pid_t memfd = qvtest::StartReady(qvtest::SleeperPath(), {"--from-memfd", "2"});
  ASSERT_GT(memfd, 0);
  children_.push_back(memfd);
  ASSERT_TRUE(qvtest::WaitMainThreadEnded(pids[exited]));

  RunDialog({[&](HWND dlg) {
    EXPECT_EQ(ItemsWithText(dlg, longest).size(), 1u) << "the 259-byte path, and no cut one";
    EXPECT_EQ(ItemsWithText(dlg, bar).size(), 1u);
    EXPECT_EQ(ItemsWithText(dlg, exited).size(), 1u) << "its main thread ended";
    int n = (int)List(dlg, LB_GETCOUNT);
    for (int i = 0; i < n; i++) {
      std::string text = ItemText(dlg, i);
      EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
      EXPECT_NE(text.rfind("/memfd:", 0), 0u) << text;
    }
    if (Bits(system_) < 2) return true;
    // A name with "|" of its own is saved and read back whole.
    std::vector<int> at = ItemsWithText(dlg, bar);
    if (at.empty()) return true;
    UserSelects(dlg, at[0]);
    Tick(dlg, 1);
    Command(dlg, IDOK);
    EXPECT_TRUE(AllThreads(pids[bar], 1));
    EXPECT_EQ(ReadFile("data.txt"), Lower(bar) + "|0001\r\n");
    return true;
  }});
  if (Bits(system_) < 2) return;
  MYDATA back;
  ASSERT_NE(back.Load("data.txt"), 0);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.Find(bar.c_str()), 1u);
}

TEST_F(Dialog, SelectionShowsTheMaskOfTheLastFill) {
  NeedTwoProcessors();
  std::string helper = HelperCopy();
  pid_t a = Start(helper);
  PinAll(a, 2);
  const std::string self = ExePath(getpid());

  RunDialog({[&](HWND dlg) {
    std::vector<int> at = ItemsWithText(dlg, helper);
    EXPECT_EQ(at.size(), 1u);
    if (at.empty()) return true;
    UserSelects(dlg, at[0]);
    EXPECT_EQ(Boxes(dlg), 2u);
    // Changed since the fill: the boxes still show what the fill read.
    PinAll(a, 1);
    std::vector<int> mine = ItemsWithText(dlg, self);
    if (!mine.empty()) UserSelects(dlg, mine[0]);
    EXPECT_EQ(Boxes(dlg), MainThreadMask(getpid()));
    UserSelects(dlg, at[0]);
    EXPECT_EQ(Boxes(dlg), 2u);

    // "&Update" reads again, selects entry 0 and shows its mask.
    Command(dlg, IDC_UPDATE);
    EXPECT_EQ(List(dlg, LB_GETCURSEL), 0);
    EXPECT_EQ(Boxes(dlg), (DWORD)List(dlg, LB_GETITEMDATA, 0));
    at = ItemsWithText(dlg, helper);
    EXPECT_EQ(at.size(), 1u);
    if (!at.empty()) {
      EXPECT_EQ((DWORD)List(dlg, LB_GETITEMDATA, (WPARAM)at[0]), 1u);
      UserSelects(dlg, at[0]);
      EXPECT_EQ(Boxes(dlg), 1u);
    }
    return true;
  }});
}

TEST_F(Dialog, SaveAppliesToEveryInstanceAndReplacesTheRule) {
  NeedTwoProcessors();
  std::string helper = HelperCopy();
  const std::string rule = Lower(helper);
  pid_t a = Start(helper);
  pid_t b = Start(helper);
  WriteRules("/usr/bin/other|0002\r\n" + rule + "|0002\r\n");
  ASSERT_EQ(container.GetCount(), 2);

  RunDialog({[&](HWND dlg) {
    std::vector<int> at = ItemsWithText(dlg, helper);
    EXPECT_EQ(at.size(), 1u);
    if (at.empty()) return true;
    // One entry: the mask goes to every process of the executable.
    UserSelects(dlg, at[0]);
    Tick(dlg, 1);
    Command(dlg, IDOK);
    EXPECT_TRUE(AllThreads(a, 1));
    EXPECT_TRUE(AllThreads(b, 1));
    EXPECT_FALSE(IsWindowVisible(dlg));
    EXPECT_STREQ(fname, rule.c_str());
    EXPECT_EQ(ReadFile("data.txt"), "/usr/bin/other|0002\r\n" + rule + "|0001\r\n");

    // Saved again: still one rule for it, with the later mask, at the end.
    UserSelects(dlg, at[0]);
    Tick(dlg, 2);
    Command(dlg, IDOK);
    EXPECT_TRUE(AllThreads(a, 2));
    EXPECT_TRUE(AllThreads(b, 2));
    EXPECT_EQ(ReadFile("data.txt"), "/usr/bin/other|0002\r\n" + rule + "|0002\r\n");
    return true;
  }});
  ASSERT_EQ(container.GetCount(), 2);
  EXPECT_EQ(container.Find(rule.c_str()), 2u);
  EXPECT_EQ(container.Find("/usr/bin/other"), 2u);
}

// Both give the system mask, which is stored as no rule at all.
struct AllProcessorsCase {
  const char* name;
  bool pressDefault;
};

void PrintTo(const AllProcessorsCase& c, std::ostream* os) { *os << c.name; }

class SaveAllProcessors : public Dialog, public ::testing::WithParamInterface<AllProcessorsCase> {};

TEST_P(SaveAllProcessors, StoresNoRuleAndFreesTheProcesses) {
  NeedTwoProcessors();
  std::string helper = HelperCopy();
  const std::string rule = Lower(helper);
  pid_t a = Start(helper);
  pid_t b = Start(helper);
  PinAll(a, 1);
  PinAll(b, 1);
  WriteRules(rule + "|0001\r\n/usr/bin/other|0002\r\n");

  RunDialog({[&](HWND dlg) {
    std::vector<int> at = ItemsWithText(dlg, helper);
    EXPECT_EQ(at.size(), 1u);
    if (at.empty()) return true;
    UserSelects(dlg, at[0]);
    EXPECT_EQ(Boxes(dlg), 1u);
    Tick(dlg, 0);
    if (GetParam().pressDefault) {
      // A disabled box stays as it was.
      bool lacking = system_ != 0xFFFFFFFFu;
      int absent = lacking ? __builtin_ctz(~system_) : -1;
      Command(dlg, IDC_DEFAULT);
      EXPECT_EQ(Boxes(dlg), system_);
      EXPECT_TRUE(IsWindowVisible(dlg)) << "\"&Default\" neither saves nor hides";
      EXPECT_EQ(ReadFile("data.txt"), rule + "|0001\r\n/usr/bin/other|0002\r\n");
      if (absent >= 0) {
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CPU0 + absent), (UINT)BST_UNCHECKED);
      }
    }
    Command(dlg, IDOK);
    EXPECT_TRUE(AllThreads(a, system_));
    EXPECT_TRUE(AllThreads(b, system_));
    EXPECT_EQ(ReadFile("data.txt"), "/usr/bin/other|0002\r\n");
    return true;
  }});
  EXPECT_EQ(container.GetCount(), 1);
  EXPECT_EQ(container.Find(rule.c_str()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveAllProcessors,
                         ::testing::Values(AllProcessorsCase{"NoneTicked", false},
                                           AllProcessorsCase{"DefaultTicksAll", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dialog, WithoutPsapiTheListIsEmptyAndEveryBoxEndsTicked) {
  QvSetModuleAbsent("PSAPI.DLL", true);
  WriteRules("/usr/bin/other|0002\r\n");
  ASSERT_EQ(unlink("data.txt"), 0);

  RunDialog({[&](HWND dlg) {
    EXPECT_EQ(List(dlg, LB_GETCOUNT), 0);
    Command(dlg, IDC_UPDATE);
    EXPECT_EQ(List(dlg, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(Boxes(dlg), 0xFFFFFFFFu) << "the disabled ones too";
    // Nothing to save for: no rule, no write, the dialog stays.
    Command(dlg, IDOK);
    EXPECT_EQ(access("data.txt", F_OK), -1);
    EXPECT_TRUE(IsWindowVisible(dlg));
    return true;
  }});
  EXPECT_EQ(container.GetCount(), 1);
  EXPECT_STREQ(fname, "");
}

TEST_F(Dialog, TrayLeftPressTogglesAndNothingElseActs) {
  // The right release and the menu gesture open the menu (TrayMenu tests).
  const LPARAM ignored[] = {WM_MOUSEMOVE,     WM_LBUTTONUP,   WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                            WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP,     WM_MBUTTONDBLCLK};
  auto others = [&](HWND dlg, bool visible) {
    for (LPARAM m : ignored) {
      SendMessageA(dlg, WM_TRAYNOTIFY, 1, m);
      EXPECT_EQ(IsWindowVisible(dlg) != FALSE, visible) << "mouse message " << m;
    }
  };
  RunDialog({
      // Shown at creation, hidden by itself shortly after.
      [&](HWND dlg) { return !IsWindowVisible(dlg); },
      [&](HWND dlg) {
        others(dlg, false);
        List(dlg, LB_RESETCONTENT);
        SendMessageA(dlg, WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN);
        EXPECT_TRUE(IsWindowVisible(dlg));
        EXPECT_GT(List(dlg, LB_GETCOUNT), 0) << "refilled on showing";
        EXPECT_EQ(List(dlg, LB_GETCURSEL), 0);
        EXPECT_EQ(Boxes(dlg), (DWORD)List(dlg, LB_GETITEMDATA, 0));
        others(dlg, true);
        SendMessageA(dlg, WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN);
        EXPECT_FALSE(IsWindowVisible(dlg));
        // Escape's command hides too, and the program goes on.
        SendMessageA(dlg, WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN);
        EXPECT_TRUE(IsWindowVisible(dlg));
        Command(dlg, IDCANCEL);
        EXPECT_FALSE(IsWindowVisible(dlg));
        return true;
      },
  });
}

// A first showing that comes after the hide tick is still followed by the hide.
TEST_F(Dialog, HidesAfterStartAlsoWhenShownLate) {
  Clock::time_point start = Clock::now();
  RunDialog({
                [&](HWND dlg) {
                  EXPECT_FALSE(IsWindowVisible(dlg));
                  // Several hide ticks have passed while the dialog was not yet shown.
                  return Clock::now() - start > std::chrono::milliseconds(400);
                },
                [&](HWND dlg) {
                  ShowWindow(dlg, SW_SHOW);  // the dialog manager's late first showing
                  return true;
                },
                [&](HWND dlg) { return !IsWindowVisible(dlg); },
            },
            true, true);
}

TEST_F(Dialog, ExitRemovesTheIconAndEndsTheLoop) {
  HWND seen = NULL;
  INT_PTR r = RunDialog({[&](HWND dlg) {
                          seen = dlg;
                          // The icon is there: a further add fails.
                          EXPECT_FALSE(TrayMessage(dlg, NIM_ADD, 1, icon, "Quorvane "));
                          Command(dlg, IDC_EXIT);
                          // Gone while the window still exists: removing it again fails.
                          EXPECT_FALSE(TrayMessage(dlg, NIM_DELETE, 1, icon, "Quorvane "));
                          return true;
                        }},
                        false);
  // Reaching here means the modal loop ended.
  EXPECT_NE(r, -1);
  EXPECT_EQ(seen, ventana);
}

// ---- message boxes the program shows -----------------------------------------

struct BoxesSeen {
  std::vector<std::string> texts;
  std::vector<HWND> owners;
};

int Answer(const QvMessageBoxSeen* box, void* context) {
  auto* seen = static_cast<BoxesSeen*>(context);
  seen->texts.push_back(box->text);
  seen->owners.push_back(box->owner);
  EXPECT_STREQ(box->caption, "Quorvane");
  EXPECT_EQ(box->type, (UINT)(MB_OK | MB_ICONERROR));
  return IDOK;
}

struct SaveFailureCase {
  const char* name;
  int failure;  // Dialog::Failure
  const char* action;
  const char* reason;
};

void PrintTo(const SaveFailureCase& c, std::ostream* os) { *os << c.name; }

class FailedSave : public Dialog, public ::testing::WithParamInterface<SaveFailureCase> {};

// A change is in force only once saved: the processes keep their mask, the
// user is told why the rule was not kept, and the dialog stays for another try.
TEST_P(FailedSave, LeavesTheProcessesTellsWhyAndStaysOpen) {
  NeedTwoProcessors();
  std::string helper = HelperCopy();
  pid_t a = Start(helper);
  PinAll(a, 2);
  WriteRules("/usr/bin/other|0002\r\n");
  BoxesSeen seen;
  QvAnswerMessageBoxes(Answer, &seen);

  RunDialog({[&](HWND dlg) { return !IsWindowVisible(dlg); },
             [&](HWND dlg) {
               SendMessageA(dlg, WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN);  // shown, as a user would have it
               std::vector<int> at = ItemsWithText(dlg, helper);
               EXPECT_EQ(at.size(), 1u);
               if (at.empty()) return true;
               UserSelects(dlg, at[0]);
               Tick(dlg, 1);
               MakeSaveFail((Failure)GetParam().failure);
               Command(dlg, IDOK);
               EXPECT_TRUE(AllThreads(a, 2)) << "a mask that was not saved is not applied";
               EXPECT_TRUE(IsWindowVisible(dlg)) << "the dialog stays after a failed save";
               EXPECT_EQ(seen.texts.size(), 1u);
               if (!seen.texts.empty()) {
                 EXPECT_EQ(seen.texts[0],
                           std::string(GetParam().action) + " " + dir_ + "/data.txt: " + GetParam().reason);
                 EXPECT_EQ(seen.owners[0], dlg);
               }
               return true;
             }});
  if (GetParam().failure == (int)Failure::kReadOnly) {
    EXPECT_EQ(ReadFile(dir_ + "/data.txt"), "/usr/bin/other|0002\r\n") << "the old file stays whole";
  }
  EXPECT_EQ(container.GetCount(), 1) << "the list is as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedSave,
                         ::testing::Values(SaveFailureCase{"ReadOnly", (int)Failure::kReadOnly,
                                                           "Could not save the rules to", "Permission denied."},
                                           // A change since the file was read: read again first, and that fails.
                                           SaveFailureCase{"FolderInItsPlace", (int)Failure::kFolderInItsPlace,
                                                           "Could not read the rules in",
                                                           "It is a folder, not a file."}),
                         [](const auto& info) { return std::string(info.param.name); });

// The way out: a failed save is told once and gives status 1; after the
// cause is gone, a new start of the steps saves and gives 0.
TEST_F(Dialog, ExitStepsTellAFailedSaveAndGiveItsStatus) {
  WriteRules("/usr/bin/other|0002\r\n");
  BoxesSeen seen;
  QvAnswerMessageBoxes(Answer, &seen);
  MakeSaveFail(Failure::kReadOnly);
  EXPECT_EQ(ExitSteps(NULL), 1);
  EXPECT_EQ(ExitSteps(NULL), 1) << "a second call gives the first one's status";
  ASSERT_EQ(seen.texts.size(), 1u) << "told once";
  EXPECT_EQ(seen.texts[0], "Could not save the rules to " + dir_ + "/data.txt: Permission denied.");
  ASSERT_EQ(chmod("data.txt", 0644), 0);
  ResetExitSteps();
  EXPECT_EQ(ExitSteps(NULL), 0);
  EXPECT_EQ(seen.texts.size(), 1u);
  EXPECT_EQ(ReadFile("data.txt"), "/usr/bin/other|0002\r\n");
}

// A restarted shell has lost every icon: the tray timer puts the icon back,
// and again after each loss.
TEST_F(Dialog, TrayTimerPutsBackALostIcon) {
  // A change succeeds only on an icon that is there, and adds none.
  auto present = [](HWND dlg) { return TrayMessage(dlg, NIM_MODIFY, 1, icon, "Quorvane ") != FALSE; };
  RunDialog({
                // The fixture took the icon away as the dialog began.
                [&](HWND dlg) {
                  EXPECT_FALSE(present(dlg));
                  return true;
                },
                present,
                [&](HWND dlg) {
                  EXPECT_TRUE(TrayMessage(dlg, NIM_DELETE, 1, icon, "Quorvane "));
                  EXPECT_FALSE(present(dlg));
                  return true;
                },
                present,
            },
            true, false, false, std::chrono::seconds(40));
}

bool ThreadRuns(DWORD tid) { return access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0; }

// A joined thread leaves the kernel's list a moment after the join returns:
// the kernel wakes the joiner before it takes the thread away, and on a busy
// machine that moment can be long. An enforcement thread that was not stopped
// goes on to its next pass and never leaves, so a long wait cannot pass it.
bool ThreadLeaves(DWORD tid) {
  for (auto end = Clock::now() + std::chrono::seconds(60); ThreadRuns(tid);) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Windows may end the process once WM_ENDSESSION returns: by then the rules
// are saved, the icon is gone and the enforcement thread has ended.
TEST_F(Dialog, EndOfTheSessionTakesThePathOfExit) {
  WriteRules("/usr/bin/other|0002\r\n");
  ASSERT_EQ(unlink("data.txt"), 0);
  DWORD tid = 0;
  thread = CreateThread(NULL, 0, Thread1, NULL, 0, &tid);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(ThreadRuns(tid));
  HWND seen = NULL;
  RunDialog({[&](HWND dlg) {
               seen = dlg;
               // Asked and then called off: nothing happens.
               SendMessageA(dlg, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
               SendMessageA(dlg, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
               EXPECT_EQ(access("data.txt", F_OK), -1);
               EXPECT_TRUE(ThreadRuns(tid));
               EXPECT_FALSE(TrayMessage(dlg, NIM_ADD, 1, icon, "Quorvane ")) << "the icon went";
               SendMessageA(dlg, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
               SendMessageA(dlg, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
               EXPECT_EQ(ReadFile("data.txt"), "/usr/bin/other|0002\r\n");
               EXPECT_FALSE(TrayMessage(dlg, NIM_DELETE, 1, icon, "Quorvane ")) << "the icon is still there";
               EXPECT_EQ(thread, nullptr);
               EXPECT_TRUE(ThreadLeaves(tid)) << "the enforcement thread was not joined";
               return true;
             },
             [&](HWND) { return false; }},
            false, false, true);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(ExitSteps(NULL), 0) << "the steps ran once, and saved";
}

// A second start in the same folder: the running copy's dialog comes up,
// refilled, and data.txt is left alone.
TEST_F(Dialog, SecondStartInTheFolderShowsTheDialog) {
  WriteRules("/usr/bin/other|0002\r\n");
  struct stat before;
  ASSERT_EQ(stat("data.txt", &before), 0);
  ASSERT_FALSE(AnotherCopyRuns()) << "the first start in a fresh folder";
  ASSERT_NE(showRequest, 0u);
  RunDialog({[&](HWND dlg) { return !IsWindowVisible(dlg); },
             [&](HWND dlg) {
               List(dlg, LB_RESETCONTENT);
               EXPECT_TRUE(AnotherCopyRuns());
               return true;
             },
             [&](HWND dlg) { return IsWindowVisible(dlg) != FALSE; },
             [&](HWND dlg) {
               EXPECT_GT(List(dlg, LB_GETCOUNT), 0) << "refilled on showing";
               // Shown already: it stays shown.
               EXPECT_TRUE(AnotherCopyRuns());
               return true;
             },
             [&](HWND dlg) {
               EXPECT_TRUE(IsWindowVisible(dlg));
               return true;
             }});
  struct stat after;
  ASSERT_EQ(stat("data.txt", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(ReadFile("data.txt"), "/usr/bin/other|0002\r\n");
  // Another folder is another question.
  ASSERT_EQ(mkdir("other", 0700), 0);
  ASSERT_EQ(chdir("other"), 0);
  EXPECT_FALSE(AnotherCopyRuns());
  ASSERT_EQ(chdir(dir_.c_str()), 0);
}

// ---- a rules file that is there but cannot be read ---------------------------

struct UnreadableCase {
  const char* name;
  const char* reason;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableRules : public Dialog, public ::testing::WithParamInterface<UnreadableCase> {
 protected:
  // data.txt as the case has it; true when it can be read again afterwards.
  void MakeUnreadable() {
    std::string name = GetParam().name;
    if (name == "Fifo") {
      ASSERT_EQ(mkfifo("data.txt", 0600), 0);
    } else {
      ASSERT_EQ(symlink("/dev/zero", "data.txt"), 0);
    }
  }
  // What stands at data.txt, the bytes of a regular file or its kind.
  static std::string WhatIsThere() {
    struct stat st;
    if (lstat("data.txt", &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "a link";
    if (S_ISFIFO(st.st_mode)) return "a fifo";
    return ReadFile("data.txt");
  }
};

// The user is told at start; the enforcement runs with no rules; every save,
// "&Save" and the one on the way out, is refused with the same message while
// the file cannot be read; the file is never replaced by what this run held.
TEST_P(UnreadableRules, AreToldAtStartAndNeverReplaced) {
  NeedTwoProcessors();
  std::string helper = HelperCopy();
  pid_t a = Start(helper);
  PinAll(a, 2);
  MakeUnreadable();
  std::string before = WhatIsThere();
  BoxesSeen seen;
  QvAnswerMessageBoxes(Answer, &seen);
  EXPECT_FALSE(LoadRules());
  EXPECT_EQ(container.GetCount(), 0);
  TellUnreadRules(NULL);
  std::string told = "Could not read the rules in " + dir_ + "/data.txt: " + GetParam().reason;
  ASSERT_EQ(seen.texts.size(), 1u);
  EXPECT_EQ(seen.texts[0], told);

  RunDialog({[&](HWND dlg) { return !IsWindowVisible(dlg); },
             [&](HWND dlg) {
               SendMessageA(dlg, WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN);
               std::vector<int> at = ItemsWithText(dlg, helper);
               EXPECT_EQ(at.size(), 1u);
               if (at.empty()) return true;
               UserSelects(dlg, at[0]);
               Tick(dlg, 1);
               Command(dlg, IDOK);
               EXPECT_TRUE(AllThreads(a, 2)) << "a mask that was not saved is not applied";
               EXPECT_TRUE(IsWindowVisible(dlg)) << "the dialog stays after a refused save";
               EXPECT_EQ(seen.texts.size(), 2u);
               if (seen.texts.size() >= 2) {
                 EXPECT_EQ(seen.texts[1], told);
                 EXPECT_EQ(seen.owners[1], dlg);
               }
               return true;
             }});
  EXPECT_EQ(container.GetCount(), 0) << "nothing is in force that was not saved";
  EXPECT_EQ(ExitSteps(NULL), 1) << "the refused save on the way out is a failure";
  ASSERT_EQ(seen.texts.size(), 3u);
  EXPECT_EQ(seen.texts[2], told);
  EXPECT_EQ(WhatIsThere(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableRules,
    ::testing::Values(UnreadableCase{"Fifo", "Not supported for this kind of file (not a regular file)."},
                      UnreadableCase{"LinkToDevZero", "Not supported for this kind of file (not a regular file)."}),
    [](const auto& info) { return std::string(info.param.name); });

// A lock is no reason not to read or replace the rules: anyone who may read
// the file may take one, and the owner's enforcement must not stop for it.
TEST_F(Dialog, HeldRulesAreReadAndSavedAllTheSame) {
  std::ofstream("data.txt", std::ios::binary) << "/usr/bin/kept|0002\r\n";
  hold_ = CreateFileA("data.txt", GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(hold_, INVALID_HANDLE_VALUE);
  BoxesSeen seen;
  QvAnswerMessageBoxes(Answer, &seen);
  ASSERT_TRUE(LoadRules());
  EXPECT_EQ(container.Find("/usr/bin/kept"), 2u);
  ENTRY rule;
  memset(&rule, 0, sizeof rule);
  strcpy(rule.name, "/usr/bin/new");
  rule.mask = 1;
  EXPECT_TRUE(StoreRule(NULL, rule, true));
  EXPECT_EQ(ExitSteps(NULL), 0);
  EXPECT_TRUE(seen.texts.empty());
  EXPECT_EQ(ReadFile("data.txt"), "/usr/bin/kept|0002\r\n/usr/bin/new|0001\r\n");
}

// A path wider than the list can be scrolled into view whole, and each
// showing starts again at the left edge.
TEST_F(Dialog, ListScrollsToTheWidestPathAndReopensAtTheLeft) {
  std::string deep = dir_ + "/" + std::string(70, 'd') + "/" + std::string(70, 'e') + "/QvSleeper";
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), deep));
  Start(deep);
  RunDialog({
      [&](HWND dlg) { return !IsWindowVisible(dlg); },
      [&](HWND dlg) {
        HWND list = GetDlgItem(dlg, IDC_LIST);
        SendMessageA(dlg, WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN);
        EXPECT_TRUE(IsWindowVisible(dlg));
        EXPECT_EQ(ItemsWithText(dlg, deep).size(), 1u);
        HDC dc = GetDC(list);
        SelectObject(dc, (HGDIOBJ)SendMessageA(list, WM_GETFONT, 0, 0));
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dc, deep.c_str(), (int)deep.size(), &size));
        ReleaseDC(list, dc);
        RECT r{};
        GetWindowRect(list, &r);
        EXPECT_GT(size.cx, r.right - r.left) << "the path must be wider than the list";
        EXPECT_GE(List(dlg, LB_GETHORIZONTALEXTENT), size.cx);

        List(dlg, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0));
        EXPECT_GT(GetScrollPos(list, SB_HORZ), 0);
        SendMessageA(dlg, WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN);
        EXPECT_FALSE(IsWindowVisible(dlg));
        SendMessageA(dlg, WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN);
        EXPECT_TRUE(IsWindowVisible(dlg));
        EXPECT_EQ(GetScrollPos(list, SB_HORZ), 0) << "reopened scrolled sideways";
        EXPECT_GE(List(dlg, LB_GETHORIZONTALEXTENT), size.cx);
        return true;
      },
  });
}

}  // namespace

// ---- a right press on the boxes ----------------------------------------------

namespace tick {

std::string root;
BOOL MapOfTree(LOGICAL_PROCESSOR_RELATIONSHIP relation, PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length) {
  return QvLogicalProcessorInformationAt(root.c_str(), relation, buf, length);
}

struct Case {
  const char* name;
  bool hybrid;       // the lowest processor a performance core, the others efficiency cores
  const char* pick;  // the item picked; null: the one item is greyed, and Escape closes
  const char* cls;   // how the box's tooltip names the class of its processor's core
};

}  // namespace tick

// The widget at the centre of a control, as a user would find it.
QWidget* WidgetAtCentre(HWND dlg, int id) {
  RECT r{};
  if (!GetWindowRect(GetDlgItem(dlg, id), &r)) return nullptr;
  QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->geometry().contains(centre))
      if (QWidget* w = top->childAt(top->mapFromGlobal(centre))) return w;
  return nullptr;
}

// The tooltip a user would see on resting the pointer on w.
std::string ShownTip(QWidget* w) {
  QHelpEvent rest(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(w, &rest);
  std::string text = QToolTip::isVisible() ? QToolTip::text().toStdString() : "";
  QToolTip::hideText();
  return text;
}

class BoxesOfTheMap : public Dialog, public ::testing::WithParamInterface<tick::Case> {};

// The machine is the system's processors, each its own core, from a tree of
// /sys of the test's own through a stand-in "Kernel32.dll". While the dialog
// is up, the box's processor becomes the second thread of the lowest one's
// core, and its tooltip says so at once.
TEST_P(BoxesOfTheMap, TooltipsNameProcessorsAndRightPressTicksASet) {
  NeedTwoProcessors();
  const tick::Case& c = GetParam();
  tick::root = dir_ + "/machine";
  const std::string cpu = tick::root + "/sys/devices/system/cpu/";
  const DWORD low = system_ & (~system_ + 1);
  const int low_bit = __builtin_ctz(low);
  std::filesystem::create_directories(cpu);
  Put(cpu + "online", FormatCpuList(system_, ",") + "\n");
  for (int i = 0; i < 32; i++) {
    if (!((system_ >> i) & 1)) continue;
    std::filesystem::create_directories(cpu + "cpu" + std::to_string(i) + "/topology");
    Put(cpu + "cpu" + std::to_string(i) + "/topology/core_cpus_list", std::to_string(i) + "\n");
  }
  if (c.hybrid) {
    std::filesystem::create_directories(tick::root + "/sys/devices/cpu_core");
    std::filesystem::create_directories(tick::root + "/sys/devices/cpu_atom");
    Put(tick::root + "/sys/devices/cpu_core/cpus", FormatCpuList(low, ",") + "\n");
    Put(tick::root + "/sys/devices/cpu_atom/cpus", FormatCpuList(system_ & ~low, ",") + "\n");
  }
  static const QvExport exports[] = {{"GetLogicalProcessorInformationEx", Export(tick::MapOfTree)}};
  QvStandInModule("Kernel32.dll", exports, 1);

  std::vector<std::string> items;
  bool greyed = false, closed = false;
  DWORD ticked = 0;
  // Picks from the menu once it is up, by the keys a user would press.
  std::function<void()> picker = [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (!closed) QTimer::singleShot(10, picker);
      return;
    }
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      items.push_back(a->text().toStdString());
      if (!a->isEnabled()) greyed = true;
      if (c.pick && a->text() == QString::fromUtf8(c.pick)) chosen = a;
    }
    if (chosen) menu->setActiveAction(chosen);
    QKeyEvent key(QEvent::KeyPress, chosen ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(menu, &key);
  };
  RunDialog({
      [&](HWND dlg) { return !IsWindowVisible(dlg); },
      [&](HWND dlg) {
        SendMessageA(dlg, WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN);
        Tick(dlg, low);
        int box = IDC_CPU0 + 1;
        while (!((system_ >> (box - IDC_CPU0)) & 1)) box++;
        QWidget* w = WidgetAtCentre(dlg, box);
        EXPECT_TRUE(w) << "no box at the centre of box " << box - IDC_CPU0;
        if (!w) return true;
        // The second processor is the second core.
        const std::string name = "CPU " + std::to_string(box - IDC_CPU0) + ": ";
        EXPECT_EQ(name + c.cls + "core 1; node 0", ShownTip(w));
        QTimer::singleShot(0, picker);
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &press);
        closed = true;
        ticked = Boxes(dlg);
        const DWORD pair = low | DWORD{1} << (box - IDC_CPU0), rest = system_ & ~pair;
        for (int i : {low_bit, box - IDC_CPU0})
          Put(cpu + "cpu" + std::to_string(i) + "/topology/core_cpus_list", FormatCpuList(pair, ",") + "\n");
        if (c.hybrid) {
          Put(tick::root + "/sys/devices/cpu_core/cpus", FormatCpuList(pair, ",") + "\n");
          Put(tick::root + "/sys/devices/cpu_atom/cpus", rest ? FormatCpuList(rest, ",") + "\n" : "\n");
        }
        EXPECT_EQ(name + (c.hybrid && rest ? "performance " : "") + "core 0, second thread; node 0", ShownTip(w));
        return true;
      },
  });
  QvClearStandIn("Kernel32.dll");
  ASSERT_FALSE(items.empty()) << "no menu";
  if (c.pick) {
    EXPECT_EQ((std::vector<std::string>{"Tick performance", "Tick efficiency"}), items);
    EXPECT_EQ(system_ & ~low, ticked);
  } else {
    EXPECT_EQ(1u, items.size());
    EXPECT_TRUE(greyed);
    EXPECT_EQ(low, ticked);
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, BoxesOfTheMap,
                         ::testing::Values(tick::Case{"hybrid", true, "Tick efficiency", "efficiency "},
                                           tick::Case{"alike", false, nullptr, ""}),
                         [](const ::testing::TestParamInfo<tick::Case>& i) { return std::string(i.param.name); });
