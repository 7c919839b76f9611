// Two rules of one program, as a data.txt edited by hand or merged from two
// machines holds them, changed by each way of changing a rule: the real
// dialogs of the layer (offscreen), the command line in process, real
// processes whose masks are read back from the kernel, and a reload after.
#include <gtest/gtest.h>

#include <sched.h>
#include <string.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/status.h"
#include "rules/container.h"
#include "services/rules_file.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "ui/dialog.h"
#include "ui/globals.h"
#include "ui/rules_window.h"
#include "util/cpulist.h"

namespace {
// The balloons the icon shows, caught on their way to the layer's shell
// (linked with --wrap): offscreen has no notification area to show them.
std::vector<std::string> balloons;
}  // namespace

// The layer's Shell_NotifyIconA by its linker name, and what stands in its place.
extern "C" BOOL __real__Z17Shell_NotifyIconAjP16_NOTIFYICONDATAA(DWORD msg, PNOTIFYICONDATAA data);
extern "C" BOOL __wrap__Z17Shell_NotifyIconAjP16_NOTIFYICONDATAA(DWORD msg, PNOTIFYICONDATAA data) {
  if (data && (data->uFlags & NIF_INFO)) balloons.push_back(data->szInfo);
  return __real__Z17Shell_NotifyIconAjP16_NOTIFYICONDATAA(msg, data);
}

namespace {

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

::testing::AssertionResult AllThreads(pid_t pid, DWORD mask) {
  std::vector<uint32_t> masks = qvtest::ThreadMasks(pid);
  if (masks.empty()) return ::testing::AssertionFailure() << "process " << pid << " has no threads";
  for (uint32_t m : masks)
    if (m != mask)
      return ::testing::AssertionFailure()
             << "a thread of " << pid << " has mask " << std::hex << m << ", not " << mask;
  return ::testing::AssertionSuccess();
}

void PinAll(pid_t pid, DWORD mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 32; i++)
    if (mask & ((DWORD)1 << i)) CPU_SET(i, &set);
  for (pid_t t : qvtest::ThreadIds(pid)) sched_setaffinity(t, sizeof set, &set);
}

void Tick(HWND dlg, DWORD mask) {
  for (int i = 0; i < 32; i++) CheckDlgButton(dlg, IDC_CPU0 + i, (mask >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
}

void Command(HWND dlg, int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// One dialog of the program's, its procedure wrapped: the step runs once the
// dialog is up, then the dialog is ended as its user would end it.
DLGPROC wrapped;
std::function<void(HWND)> step;
int endWith;

INT_PTR CALLBACK Harness(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 77) {
    KillTimer(dlg, 77);
    step(dlg);
    if (endWith) Command(dlg, endWith);
    return TRUE;
  }
  INT_PTR r = wrapped(dlg, msg, wp, lp);
  if (msg == WM_INITDIALOG) SetTimer(dlg, 77, 20, NULL);
  return r;
}

INT_PTR RunDialog(const char* name, DLGPROC proc, LPARAM lp, int end, std::function<void(HWND)> s) {
  wrapped = proc;
  step = std::move(s);
  endWith = end;
  INT_PTR r = DialogBoxParamA(NULL, name, NULL, Harness, lp);
  step = nullptr;
  return r;
}

enum class Way { kSave, kChange, kRemove, kSet, kRemoveOption };

class RuleChange : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    if (HasFatalFailure()) return;
    Empty();
    fname[0] = 0;
    ventana = NULL;
  }
  void TearDown() override {
    for (pid_t p : children_) qvtest::EndChild(p);
    Empty();
    ventana = NULL;
    EnteredScratch::TearDown();
  }
  static void Empty() {
    std::lock_guard<std::mutex> hold(containerLock);
    while (container.GetCount() > 0) container.Del(0);
  }
  std::vector<pid_t> children_;
};

TEST_F(RuleChange, EveryWayLeavesOneRuleOfThePathOrNone) {
  const DWORD all = GetCPUMask();
  if (__builtin_popcount(all) < 2) GTEST_SKIP() << "needs two processors";
  const DWORD first = all & (~all + 1), second = (all & ~first) & (~(all & ~first) + 1);
  // Capitals, so that the main dialog lists them and a rule does not.
  const std::string program = dir_ + "/Bin/QvTwice";
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), program));
  const std::string rule = Lower(program);
  for (int i = 0; i < 2; i++) {
    pid_t pid = qvtest::StartReady(program, {});
    ASSERT_GT(pid, 0);
    children_.push_back(pid);
  }
  char line[64];
  auto Line = [&](const std::string& path, DWORD mask) {
    snprintf(line, sizeof line, "|%04x\r\n", (unsigned)mask);
    return path + line;
  };
  // The first rule of the path is the one in force; the second comes from
  // the other machine; a line of mask 0 of the path, and one of another.
  const std::string others = "/usr/bin/other|0002\r\n/usr/bin/none|zz\r\n";
  const std::string file =
      Line(program, second) + "/usr/bin/other|0002\r\n" + Line(rule, first) + "/usr/bin/none|zz\r\n" + rule + "|0\r\n";
  const std::string pinned = "Pinned 2 instances of ", freed = "Freed 2 instances of ";
  const std::string toSecond = " to CPU " + FormatCpuList(second, ",");
  struct Case {
    const char* what;
    Way way;
    DWORD mask;           // 0: freed, the rule gone
    std::string balloon;  // "" when none is shown
  } cases[] = {
      {"the dialog's Save", Way::kSave, second, pinned + program + toSecond},
      {"the dialog's Save of no processor", Way::kSave, 0, freed + program},
      {"the rules window's Change", Way::kChange, second, pinned + rule + toSecond},
      {"the rules window's Change to no processor", Way::kChange, 0, freed + rule},
      {"the rules window's Remove", Way::kRemove, 0, freed + rule},
      {"--set", Way::kSet, second, ""},
      {"--set all", Way::kSet, 0, ""},
      {"--remove", Way::kRemoveOption, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream("data.txt", std::ios::binary | std::ios::trunc) << file;
    Empty();
    ASSERT_TRUE(LoadRules());
    for (pid_t p : children_) PinAll(p, first);
    balloons.clear();
    switch (c.way) {
      case Way::kSave:
        RunDialog("DIALOG", MainDlgProc, 0, IDC_EXIT, [&](HWND dlg) {
          Command(dlg, IDC_UPDATE);
          LRESULT n = SendDlgItemMessageA(dlg, IDC_LIST, LB_GETCOUNT, 0, 0), at = LB_ERR;
          for (LRESULT i = 0; i < n; i++) {
            char text[MAX_PATH + 1] = {0};
            SendDlgItemMessageA(dlg, IDC_LIST, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
            if (program == text) at = i;
          }
          ASSERT_NE(at, LB_ERR) << "the program is listed";
          SendDlgItemMessageA(dlg, IDC_LIST, LB_SETCURSEL, (WPARAM)at, 0);
          SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_LIST, LBN_SELCHANGE), 0);
          Tick(dlg, c.mask);
          Command(dlg, IDOK);
        });
        break;
      case Way::kChange: {
        std::vector<RuleStatus> status;
        ASSERT_TRUE(ReadStatus(&status));
        RuleStatus* of = nullptr;
        for (RuleStatus& r : status)
          if (r.path == rule) of = &r;
        ASSERT_NE(of, nullptr);
        EXPECT_EQ(of->mask, second) << "the first rule of the path is shown";
        ProcessorsAsk ask = ChangeAsk(*of);
        EXPECT_EQ(RunDialog("PROCESSORS", ProcessorsDlgProc, (LPARAM)&ask, 0,
                            [&](HWND dlg) {
                              ventana = dlg;  // the icon's window, which the balloon comes from
                              Tick(dlg, c.mask);
                              Command(dlg, IDOK);
                            }),
                  IDOK);
        break;
      }
      case Way::kRemove:
        RunDialog("RULES", RulesDlgProc, 0, IDCANCEL, [&](HWND dlg) {
          ventana = dlg;
          LRESULT n = SendDlgItemMessageA(dlg, IDC_RULES, LVM_GETITEMCOUNT, 0, 0), at = -1;
          for (LRESULT i = 0; i < n; i++) {
            char text[MAX_PATH + 64] = {0};
            LVITEMA item = {};
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendDlgItemMessageA(dlg, IDC_RULES, LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&item);
            if (std::string(text) == "QvTwice") at = i;
          }
          ASSERT_NE(at, -1) << "the rule is listed";
          LVITEMA select = {};
          select.state = select.stateMask = LVIS_SELECTED;
          SendDlgItemMessageA(dlg, IDC_RULES, LVM_SETITEMSTATE, (WPARAM)at, (LPARAM)&select);
          Command(dlg, IDC_REMOVE);
        });
        break;
      case Way::kSet:
      case Way::kRemoveOption: {
        Empty();  // the command reads the file itself
        Options options;
        options.action = c.way == Way::kSet ? Options::kSet : Options::kRemove;
        options.path = rule;
        options.given = program;
        options.mask = c.mask;
        EXPECT_EQ(SetRule(options), 0);
        break;
      }
    }
    ventana = NULL;
    const DWORD now = c.mask ? c.mask : all;
    EXPECT_EQ(ReadFile("data.txt"), c.mask ? others + Line(rule, c.mask) : others)
        << "one rule of the path or none, and the line of mask 0 of another kept as it was";
    for (pid_t p : children_) EXPECT_TRUE(AllThreads(p, now));
    EXPECT_EQ(balloons, c.balloon.empty() ? std::vector<std::string>() : std::vector<std::string>{c.balloon});

    // What a start, or a reload, then enforces.
    Empty();
    ASSERT_TRUE(LoadRules());
    EXPECT_EQ(container.Find(rule.c_str()), c.mask);
    EnforcementPass();
    for (pid_t p : children_) EXPECT_TRUE(AllThreads(p, now)) << "after a reload and a pass";
  }
}

}  // namespace
