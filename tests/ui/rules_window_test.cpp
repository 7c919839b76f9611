// The rules window inside the real dialog manager of the layer (offscreen),
// over a real rules file and real processes.
#include <gtest/gtest.h>

#include <limits.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "platform/linux/testing.h"
#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "rules/container.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "services/rules_file.h"
#include "ui/dialog.h"
#include "ui/rules_window.h"
#include "util/cpulist.h"

namespace {

// Drives the rules window and its change dialog with real list, filter and button messages, and
// checks the rows shown, the bytes of data.txt and the processors of a live helper process. A test
// writes rules and calls RunWindow, which opens the modal dialog with Harness as its procedure;
// Harness passes messages on to RulesDlgProc and uses a timer to run the test's steps inside the
// dialog's own message loop. The steps reach Harness through file-level variables, so only one
// such window can run at a time. The rules live in a global container, which the fixture empties
// before and after each test.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A process for which no thread mask can be read fails here, rather than passing because there was
// nothing to compare.
bool AllThreads(pid_t pid, DWORD mask) {
  std::vector<uint32_t> masks = qvtest::ThreadMasks(pid);
  for (uint32_t m : masks)
    if (m != mask) return false;
  return !masks.empty();
}

// Linux sets affinity by thread id, so each thread is set in turn. Bit i stands for processor i:
// mask 5 gives processors 0 and 2.
void PinAll(pid_t pid, DWORD mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 32; i++)
    if (mask & ((DWORD)1 << i)) CPU_SET(i, &set);
  for (pid_t t : qvtest::ThreadIds(pid)) sched_setaffinity(t, sizeof set, &set);
}

const int kColumns = 4;  // program, folder, processors, state

std::string Cell(HWND dlg, int row, int column) {
  char buf[MAX_PATH + 256] = {0};
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.iSubItem = column;
  item.pszText = buf;
  item.cchTextMax = sizeof buf;
  SendDlgItemMessageA(dlg, IDC_RULES, LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)&item);
  return buf;
}

// Each row as its cells joined by tabs.
std::vector<std::string> Rows(HWND dlg) {
  std::vector<std::string> out;
  LRESULT n = SendDlgItemMessageA(dlg, IDC_RULES, LVM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; i++) {
    std::string row;
    for (int c = 0; c < kColumns; c++) row += (c ? "\t" : "") + Cell(dlg, (int)i, c);
    out.push_back(row);
  }
  return out;
}

LRESULT SelectedRow(HWND dlg) {
  return SendDlgItemMessageA(dlg, IDC_RULES, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
}

void Select(HWND dlg, int row) {
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendDlgItemMessageA(dlg, IDC_RULES, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
}

// SendMessage returns only after the dialog has handled the command, so a step can check the
// outcome on its next line. The message also arrives when the button is disabled, which a click
// would not.
void Command(HWND dlg, int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// Sends no notification of its own: the rows must follow from the text change alone, before this
// returns.
void Filter(HWND dlg, const char* text) { SetWindowTextA(GetDlgItem(dlg, IDC_FILTER), text); }

// The steps run one a tick; a step returns false to be tried again. Then Close.
using Step = std::function<bool(HWND)>;
// Points at RunWindow's own parameter, so it is valid only while that call runs.
std::vector<Step>* steps;
// Index of the next step to run; it equals the number of steps once all have succeeded.
size_t at;
// Counts attempts over the whole life of the window, not for each step.
int ticks;

bool inStep;  // a step that opens a dialog of its own sees the ticks go on

INT_PTR CALLBACK Harness(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 77) {
    if (inStep) return TRUE;
    inStep = true;
    if (at < steps->size() && ++ticks < 500 && (*steps)[at](dlg)) at++;
    inStep = false;
    if (at == steps->size() || ticks >= 500) {
      KillTimer(dlg, 77);
      Command(dlg, IDCANCEL);
    }
    return TRUE;
  }
  INT_PTR r = RulesDlgProc(dlg, msg, wp, lp);
  if (msg == WM_INITDIALOG) SetTimer(dlg, 77, 20, NULL);
  return r;
}

void RunWindow(std::vector<Step> s) {
  // The address of a by-value parameter is good enough here because DialogBoxParamA does not
  // return until the window has ended.
  steps = &s;
  at = 0;
  ticks = 0;
  EXPECT_EQ(DialogBoxParamA(NULL, "RULES", NULL, Harness, 0), 0);
  // A window closed by the tick limit leaves this index short of the end, which is how a step that
  // never succeeded is reported.
  EXPECT_EQ(at, s.size()) << "steps left when the window ended";
  steps = nullptr;
}

struct Seen {
  std::vector<std::string> texts;
  std::vector<HWND> owners;
};
// Replies OK in the user's place, so that no message box waits for input, and keeps the text and
// owner for the test to check afterwards.
int Answer(const QvMessageBoxSeen* box, void* context) {
  static_cast<Seen*>(context)->texts.push_back(box->text);
  static_cast<Seen*>(context)->owners.push_back(box->owner);
  return IDOK;
}

class RulesWindow : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so it has to be looked for
    // here before going on.
    if (HasFatalFailure()) return;
    while (container.GetCount() > 0) container.Del(0);
    fname[0] = 0;
  }
  void TearDown() override {
    // The helper runs from a file inside the scratch folder, so it is ended before the base class
    // takes its turn.
    helper_.End();
    while (container.GetCount() > 0) container.Del(0);
    // The registered context is a local of the test body and is gone by now, so the callback must
    // not outlive the test.
    QvAnswerMessageBoxes(nullptr, nullptr);
    EnteredScratch::TearDown();
  }
  void WriteRules(const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so LoadRules reads a complete
    // file. Opening it this way also replaces whatever the file held.
    std::ofstream(dir_ + "/data.txt", std::ios::binary) << bytes;
    ASSERT_TRUE(LoadRules());
  }
  // A running program of the helper's, pinned to processor 0, with its path.
  std::string StartHelper() {
    std::string path = dir_ + "/bin/qvrulesleeper";
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a string cannot do.
    EXPECT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), path));
    helper_ = qvtest::Child(path, {});
    EXPECT_GT(helper_.pid(), 0);
    PinAll(helper_.pid(), 1);
    return path;
  }
  qvtest::Child helper_;
};

TEST_F(RulesWindow, ListsEveryRuleSortedWithItsProcessors) {
  WriteRules(
      "/usr/bin/zeta|0001\r\n"
      "/opt/a&b/\xc3\xa9t\xc3\xa9|010f\r\n"
      "/usr/bin/Beta|80000003\r\n"
      "/usr/bin/alpha|0005\r\n");
  RunWindow({[](HWND dlg) {
    const std::string none = "\tnot running, no program at this path";
    std::vector<std::string> want = {
        "\xc3\xa9t\xc3\xa9\t/opt/a&b\tCPU 0-3, 8" + none,  // '&' as is, bytes beyond ASCII too
        "alpha\t/usr/bin\tCPU 0, 2" + none,
        "beta\t/usr/bin\tCPU 0-1, 31" + none,  // sorted without case; a rule's name is lower-cased
        "zeta\t/usr/bin\tCPU 0" + none,
    };
    EXPECT_EQ(Rows(dlg), want);
    EXPECT_EQ(SelectedRow(dlg), 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_REMOVE)));
    return true;
  }});
}

// A name's controls would split the row's columns or turn its direction.
TEST_F(RulesWindow, ShowsControlsInNamesAsMarks) {
  WriteRules(
      "/opt/\xc2\x9bx/t\tab|0001\r\n"
      "/opt/z/\x1b[2jclear|0001\r\n"
      "/opt/z/\xe2\x80\xaegpj.exe|0001\r\n");
  RunWindow({[](HWND dlg) {
    const std::string rest = "\tCPU 0\tnot running, no program at this path";
    std::vector<std::string> want = {"?[2jclear\t/opt/z" + rest, "?gpj.exe\t/opt/z" + rest, "t?ab\t/opt/?x" + rest};
    EXPECT_EQ(Rows(dlg), want);
    return true;
  }});
}

// Rules from a machine with more processors: one that names some of this
// machine's reads as usual; one that names none of them says so.
TEST_F(RulesWindow, MarksARuleOfNoProcessorOfThisMachine) {
  DWORD present = GetCPUMask();
  // With all 32 bits set there is no absent processor to name, and __builtin_ctz is undefined for
  // zero.
  if (present == 0xFFFFFFFFu) GTEST_SKIP() << "every processor a rule can name is here";
  // Takes the lowest processor missing here and the lowest one present. With present = 0xF, absent
  // is 0x10 and low is 1, so the rules are 0010, shown as CPU 4, and 0011, shown as "0, 4".
  DWORD absent = 1u << __builtin_ctz(~present), low = present & (~present + 1);
  char rules[128];
  snprintf(rules, sizeof rules, "/usr/bin/carried|%04x\r\n/usr/bin/some|%04x\r\n", absent, absent | low);
  WriteRules(rules);
  RunWindow({[&](HWND dlg) {
    std::vector<std::string> want = {
        "carried\t/usr/bin\tCPU " + std::to_string(__builtin_ctz(absent)) +
            " (none of them on this machine)\tnot running, no program at this path",
        "some\t/usr/bin\tCPU " + FormatCpuList(absent | low, ", ") + "\tnot running, no program at this path",
    };
    EXPECT_EQ(Rows(dlg), want);
    return true;
  }});
}

TEST_F(RulesWindow, EmptyListHasNothingToRemove) {
  RunWindow({[](HWND dlg) {
    EXPECT_TRUE(Rows(dlg).empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_REMOVE)));
    // Sent although the button is disabled, to show that the command itself copes with an empty
    // list.
    Command(dlg, IDC_REMOVE);
    return true;
  }});
  EXPECT_EQ(access("data.txt", F_OK), -1) << "nothing written";
}

TEST_F(RulesWindow, RemoveSavesAndFreesTheRunningProgram) {
  DWORD all = GetCPUMask();
  if (__builtin_popcount(all) < 2) GTEST_SKIP() << "needs two processors";
  std::string path = StartHelper();
  WriteRules(path + "|0001\r\n/usr/bin/not/running|0002\r\n");
  RunWindow({[&](HWND dlg) {
    std::vector<std::string> rows = Rows(dlg);
    EXPECT_EQ(rows.size(), 2u);
    int row = -1;
    for (size_t i = 0; i < rows.size(); i++)
      if (rows[i] == "qvrulesleeper\t" + dir_ + "/bin\tCPU 0\t1 held") row = (int)i;
    EXPECT_GE(row, 0);
    if (row < 0) return true;
    Select(dlg, row);
    Command(dlg, IDC_REMOVE);
    EXPECT_EQ(Rows(dlg),
              std::vector<std::string>{"running\t/usr/bin/not\tCPU 1\tnot running, no program at this path"});
    return true;
  }});
  EXPECT_EQ(ReadFile("data.txt"), "/usr/bin/not/running|0002\r\n");
  EXPECT_TRUE(AllThreads(helper_.pid(), all)) << "the program is free on every processor";
  EXPECT_EQ(container.Find(path.c_str()), 0u);
}

TEST_F(RulesWindow, RemoveOfAProgramThatDoesNotRun) {
  WriteRules("/usr/bin/gone|0002\r\n");
  RunWindow({[](HWND dlg) {
    // Needs no Select, because the only row is already selected when the window opens.
    Command(dlg, IDC_REMOVE);
    EXPECT_TRUE(Rows(dlg).empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_REMOVE)));
    return true;
  }});
  // ReadFile gives an empty string for a missing file as well, so this shows that no rule is left,
  // not that the file still exists.
  EXPECT_EQ(ReadFile("data.txt"), "");
}

TEST_F(RulesWindow, FailedSaveIsToldAndTheRuleStays) {
  std::string path = StartHelper();
  WriteRules(path + "|0001\r\n");
  Seen seen;
  QvAnswerMessageBoxes(Answer, &seen);
  ASSERT_EQ(chmod("data.txt", 0444), 0);  // refused to root too, as Windows refuses a read-only file
  HWND window = NULL;
  RunWindow({[&](HWND dlg) {
    window = dlg;
    Command(dlg, IDC_REMOVE);
    // The row is still there with its state unchanged: a failed save must take nothing out of the
    // list.
    EXPECT_EQ(Rows(dlg), std::vector<std::string>{"qvrulesleeper\t" + dir_ + "/bin\tCPU 0\t1 held"});
    return true;
  }});
  ASSERT_EQ(seen.texts.size(), 1u);
  // rfind with position 0 tests for a prefix; the reason after the colon is left open.
  EXPECT_EQ(seen.texts[0].rfind("Could not save the rules to " + dir_ + "/data.txt: ", 0), 0u) << seen.texts[0];
  EXPECT_EQ(seen.owners[0], window);
  EXPECT_EQ(container.Find(path.c_str()), 1u) << "still in force";
  EXPECT_TRUE(AllThreads(helper_.pid(), 1)) << "not freed";
  EXPECT_EQ(ReadFile("data.txt"), path + "|0001\r\n");
}

// A rule written to the file by someone else shows once the file is read again.
TEST_F(RulesWindow, FollowsTheFileWhenItIsReadAgain) {
  WriteRules("/usr/bin/first|0001\r\n");
  RunWindow({[](HWND dlg) {
               EXPECT_EQ(Rows(dlg).size(), 1u);
               std::ofstream("data.txt", std::ios::binary | std::ios::app) << "/usr/bin/added|0002\r\n";
               ReloadRules();
               return true;
             },
             [](HWND dlg) { return Rows(dlg).size() == 2; }});
}

// The state column: held, or how many are not and why; the file name and
// folder as the running file is named, whatever the rule's case.
TEST_F(RulesWindow, ShowsTheRunningFileAndTheStateOfItsInstances) {
  DWORD all = GetCPUMask();
  if (__builtin_popcount(all) < 2) GTEST_SKIP() << "needs two processors";
  std::string path = dir_ + "/Bin/QvRuleSleeper";
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), path));
  helper_ = qvtest::Child(path, {});
  ASSERT_GT(helper_.pid(), 0);
  PinAll(helper_.pid(), 1);
  std::string lower = dir_ + "/bin/qvrulesleeper";
  const std::string running = "QvRuleSleeper\t" + dir_ + "/Bin\tCPU ";
  // The helper stays on processor 0 in both cases and only the rule changes: mask 1 matches it,
  // while mask 2 asks for processor 1 and so counts it as not pinned.
  struct Case {
    const char* what;
    DWORD mask;
    std::string state;
  } cases[] = {
      {"on its processors", 1, "1 held"},
      {"elsewhere", 2, "0 of 1 held: 1 not pinned yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char rule[32];
    snprintf(rule, sizeof rule, "|%04x\r\n", c.mask);
    while (container.GetCount() > 0) container.Del(0);
    WriteRules(lower + rule);
    RunWindow({[&](HWND dlg) {
      EXPECT_EQ(Rows(dlg), std::vector<std::string>{running + FormatCpuList(c.mask, ", ") + "\t" + c.state});
      return true;
    }});
  }
}

// The filter keeps the rows whose path holds its text anywhere, in any case.
TEST_F(RulesWindow, FilterMatchesAnyPartOfThePath) {
  WriteRules("/usr/bin/alpha|0001\r\n/opt/tools/alphabet|0001\r\n/usr/sbin/beta|0001\r\n");
  auto names = [](HWND dlg) {
    std::vector<std::string> out;
    for (const std::string& row : Rows(dlg)) out.push_back(row.substr(0, row.find('\t')));
    return out;
  };
  using Names = std::vector<std::string>;
  struct Case {
    const char* filter;
    Names want;
  } cases[] = {
      {"ALPHA", {"alphabet", "alpha"}},  // sorted by path: /opt before /usr
      {"bin/", {"alpha", "beta"}},      {"/usr/s", {"beta"}},
      {"nothing like it", {}},          {"", {"alphabet", "alpha", "beta"}},
  };
  RunWindow({[&](HWND dlg) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.filter);
      Filter(dlg, c.filter);
      EXPECT_EQ(names(dlg), c.want);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, IDC_CHANGE)) != FALSE, !c.want.empty());
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, IDC_REMOVE)) != FALSE, !c.want.empty());
    }
    return true;
  }});
}

// With the filter hiding rows above it, "&Remove" takes the chosen rule
// alone: the rows shown are not the rules' order.
TEST_F(RulesWindow, RemoveUnderAFilterTakesTheChosenRuleAlone) {
  WriteRules("/usr/bin/alpha|0001\r\n/usr/bin/beta|0001\r\n/usr/bin/delta|0001\r\n/usr/bin/gamma|0001\r\n");
  RunWindow({[](HWND dlg) {
    Filter(dlg, "ta");
    std::vector<std::string> rows = Rows(dlg);
    EXPECT_EQ(rows.size(), 2u);
    if (rows.size() != 2) return true;
    EXPECT_EQ(rows[1].substr(0, rows[1].find('\t')), "delta");
    Select(dlg, 1);
    Command(dlg, IDC_REMOVE);
    return true;
  }});
  EXPECT_EQ(ReadFile("data.txt"), "/usr/bin/alpha|0001\r\n/usr/bin/beta|0001\r\n/usr/bin/gamma|0001\r\n");
}

// The dialog of "C&hange...": the rule's processors ticked; OK stores the new
// ones and gives them to the running program; none ticked removes the rule.
std::vector<Step>* changeSteps;
INT_PTR CALLBACK ChangeHarness(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 78) {
    KillTimer(dlg, 78);
    for (Step& step : *changeSteps) step(dlg);
    return TRUE;
  }
  INT_PTR r = ProcessorsDlgProc(dlg, msg, wp, lp);
  if (msg == WM_INITDIALOG) SetTimer(dlg, 78, 20, NULL);
  return r;
}

TEST_F(RulesWindow, ChangeTicksTheRuleAndStoresAndGivesTheNewProcessors) {
  DWORD all = GetCPUMask();
  if (__builtin_popcount(all) < 2) GTEST_SKIP() << "needs two processors";
  DWORD first = all & (~all + 1), second = all & ~first & (~(all & ~first) + 1);
  std::string path = StartHelper();
  char rules[MAX_PATH + 32];
  snprintf(rules, sizeof rules, "%s|%04x\r\n", path.c_str(), first);
  WriteRules(rules);
  std::vector<RuleStatus> status;
  ReadStatus(&status);
  ASSERT_EQ(status.size(), 1u);
  struct Case {
    const char* what;
    DWORD tick;        // boxes ticked before OK
    std::string file;  // data.txt after
    DWORD threads;     // the program's processors after
  } cases[] = {
      {"another processor", second, "", second},
      {"none: the rule goes", 0, "", all},
  };
  char line[MAX_PATH + 32];
  snprintf(line, sizeof line, "%s|%04x\r\n", path.c_str(), second);
  cases[0].file = line;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD shown = 0;
    std::string label, tip;
    std::vector<Step> steps = {[&](HWND dlg) {
      for (int i = 0; i < 32; i++)
        if (IsDlgButtonChecked(dlg, IDC_CPU0 + i) == BST_CHECKED) shown |= (DWORD)1 << i;
      // Its boxes name their processors as the main dialog's do.
      NMTTDISPINFOA info;
      memset(&info, 0, sizeof info);
      info.hdr.code = TTN_GETDISPINFOA;
      info.hdr.idFrom = (UINT_PTR)GetDlgItem(dlg, IDC_CPU0 + __builtin_ctz(second));
      if (SendMessageA(dlg, WM_NOTIFY, 0, (LPARAM)&info) && info.lpszText) tip = info.lpszText;
      char text[MAX_PATH + 1] = {0};
      GetWindowTextA(GetDlgItem(dlg, IDC_PROCESSORS_PATH), text, sizeof text);
      label = text;
      for (int i = 0; i < 32; i++) CheckDlgButton(dlg, IDC_CPU0 + i, (c.tick >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
      Command(dlg, IDOK);
      return true;
    }};
    changeSteps = &steps;
    ProcessorsAsk ask = ChangeAsk(status[0]);
    EXPECT_EQ(DialogBoxParamA(NULL, "PROCESSORS", NULL, ChangeHarness, (LPARAM)&ask), IDOK);
    changeSteps = nullptr;
    EXPECT_EQ(shown, status[0].mask);
    EXPECT_EQ(label, path);
    EXPECT_EQ(tip.rfind("CPU " + std::to_string(__builtin_ctz(second)) + ": ", 0), 0u) << tip;
    EXPECT_EQ(ReadFile("data.txt"), c.file);
    EXPECT_TRUE(AllThreads(helper_.pid(), c.threads)) << "processors " << c.threads;
    status[0].mask = c.tick;
  }
}

// The window's list as a user sees it.
QTreeWidget* ListView() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QStringLiteral("Quorvane rules") && !w->isHidden()) return w->findChild<QTreeWidget*>();
  return nullptr;
}

std::vector<std::string> Names(HWND dlg) {
  std::vector<std::string> out;
  for (const std::string& row : Rows(dlg)) out.push_back(row.substr(0, row.find('\t')));
  return out;
}

// Rows sorted by a press on each header, a second press the other way:
// a running program, a file that does not run, a path with no file.
TEST_F(RulesWindow, SortsByAPressOnEachHeader) {
  if (__builtin_popcount(GetCPUMask()) < 2 || !(GetCPUMask() & 3) || (GetCPUMask() & 3) != 3)
    GTEST_SKIP() << "needs processors 0 and 1";
  std::string mid = dir_ + "/bin/mid", zulu = dir_ + "/Alpha/zulu";
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), mid));
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), zulu));
  helper_ = qvtest::Child(mid, {});
  ASSERT_GT(helper_.pid(), 0);
  PinAll(helper_.pid(), 3);
  WriteRules(mid + "|0003\r\n" + zulu + "|0001\r\n/opt/none/alpha|0002\r\n");
  using Names_ = std::vector<std::string>;
  struct Press {
    int column;
    Names_ want;
  } presses[] = {
      {0, {"alpha", "mid", "zulu"}},  // program
      {1, {"alpha", "zulu", "mid"}},  // folder: /opt/none, .../Alpha, .../bin
      {2, {"zulu", "mid", "alpha"}},  // processors: 0, 0-1, 1
      {3, {"mid", "zulu", "alpha"}},  // state: held, not running, no program
      {3, {"alpha", "zulu", "mid"}},  // and the other way
  };
  RunWindow({[&](HWND dlg) {
               EXPECT_EQ(Names(dlg), (Names_{"alpha", "zulu", "mid"})) << "by path at first";
               QTreeWidget* view = ListView();
               EXPECT_NE(view, nullptr);
               if (!view) return true;
               QHeaderView* header = view->header();
               const char* headers[] = {"Program", "Folder", "Processors", "State"};
               for (int c = 0; c < 4; c++) EXPECT_EQ(view->headerItem()->text(c).toStdString(), headers[c]);
               Select(dlg, 1);  // zulu
               // The README's picture, from a run under an X server.
               if (const char* picture = getenv("QV_RULES_PICTURE")) {
                 EXPECT_TRUE(view->window()->grab().save(picture));
               }
               for (const Press& p : presses) {
                 SCOPED_TRACE(p.column);
                 QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                                   QPoint(header->sectionViewportPosition(p.column) + header->sectionSize(p.column) / 2,
                                          header->height() / 2));
                 EXPECT_EQ(Names(dlg), p.want);
                 LRESULT sel = SelectedRow(dlg);
                 EXPECT_EQ(sel >= 0 ? Names(dlg)[(size_t)sel] : "", "zulu") << "the selection goes with its row";
               }
               return true;
             },
             // The order stays when the rows are filled again.
             [&](HWND) {
               ReloadRules();
               return true;
             },
             [&](HWND dlg) {
               EXPECT_EQ(Names(dlg), (Names_{"alpha", "zulu", "mid"}));
               // "&Remove" takes the selected row's rule, whatever the order.
               Command(dlg, IDC_REMOVE);
               EXPECT_EQ(Names(dlg), (Names_{"alpha", "mid"}));
               return true;
             }});
  EXPECT_EQ(ReadFile("data.txt"), mid + "|0003\r\n/opt/none/alpha|0002\r\n");
}

// A long name and a long state: each column as wide as its texts, so that
// none is cut, and the list scrolls across to the last one's end.
TEST_F(RulesWindow, ShowsLongValuesWhole) {
  std::string name(150, 'n');
  WriteRules("/opt/" + name + "|0001\r\n/usr/bin/short|0001\r\n");
  RunWindow({[&](HWND dlg) {
    QTreeWidget* view = ListView();
    EXPECT_NE(view, nullptr);
    if (!view) return true;
    EXPECT_EQ(Cell(dlg, 0, 0), name);
    EXPECT_EQ(Cell(dlg, 0, 3), "not running, no program at this path");
    QFontMetrics fm(view->font());
    // The room a cell leaves its text, as Qt's delegate draws it.
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int r = 0; r < view->topLevelItemCount(); r++)
      for (int c = 0; c < 4; c++) {
        SCOPED_TRACE(c);
        EXPECT_GE(view->header()->sectionSize(c), fm.horizontalAdvance(view->topLevelItem(r)->text(c)) + margins)
            << "cut: " << view->topLevelItem(r)->text(c).toStdString();
      }
    QCoreApplication::processEvents();
    QScrollBar* bar = view->horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_GE(view->viewport()->width(), view->header()->sectionViewportPosition(3) + view->header()->sectionSize(3));
    return true;
  }});
}

// "&Add..." of a program that does not run: the file chosen in the real file
// dialog, then its processors; started afterwards, a pass pins it. A script
// is refused as --set refuses it, a link is taken for its file.
TEST_F(RulesWindow, AddsARuleForAProgramThatDoesNotRun) {
  DWORD all = GetCPUMask();
  if (__builtin_popcount(all) < 2) GTEST_SKIP() << "needs two processors";
  DWORD first = all & (~all + 1), second = all & ~first & (~(all & ~first) + 1);
  int cpu = __builtin_ctz(second);
  std::string program = dir_ + "/later/qvaddlater";
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), program));
  std::string link = dir_ + "/later/link-to-it";
  ASSERT_EQ(symlink(program.c_str(), link.c_str()), 0);
  std::string script = dir_ + "/later/run.sh";
  std::ofstream(script) << "#!/bin/sh\nexec sleep 1000\n";
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::string chosen;
    std::string stored;  // data.txt after, "" for nothing stored
    bool refused;
  } cases[] = {
      {"a script", script, "", true},
      {"the program", program, program + "|", false},
      {"a link to it", link, program + "|", false},
  };
  char hex[16];
  snprintf(hex, sizeof hex, "%04x\r\n", second);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.stored.empty()) c.stored += hex;
    while (container.GetCount() > 0) container.Del(0);
    unlink("data.txt");
    ASSERT_TRUE(LoadRules());
    Seen seen;
    QvAnswerMessageBoxes(Answer, &seen);
    // The user: the file in the file dialog, then processor `cpu` alone and OK.
    bool chose = false, ticked = false;
    auto answer = [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (auto* files = qobject_cast<QFileDialog*>(w)) {
          // Typed into its name box, then Enter.
          QLineEdit* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          if (!name) continue;
          chose = true;
          name->setText(QString::fromStdString(c.chosen));
          QTest::keyClick(name, Qt::Key_Return);
        } else if (w->windowTitle() == QStringLiteral("Processors of the rule") && !ticked) {
          ticked = true;
          for (QCheckBox* box : w->findChildren<QCheckBox*>())
            if (box->isChecked() != (box->text() == QString("CPU %1").arg(cpu))) box->click();
          for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("OK")) QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
        }
      }
    };
    std::unique_ptr<QTimer> user;  // made once the window has made the application
    std::vector<std::string> rows;
    LRESULT selected = -1;
    RunWindow({[&](HWND dlg) {
      EXPECT_TRUE(Rows(dlg).empty());
      user = std::make_unique<QTimer>();
      QObject::connect(user.get(), &QTimer::timeout, answer);
      user->start(20);
      Command(dlg, IDC_ADD);
      rows = Rows(dlg);
      selected = SelectedRow(dlg);
      return true;
    }});
    user.reset();
    QvAnswerMessageBoxes(nullptr, nullptr);
    EXPECT_TRUE(chose) << "the file dialog showed";
    EXPECT_EQ(ticked, !c.refused);
    EXPECT_EQ(ReadFile("data.txt"), c.stored);
    if (c.refused) {
      ASSERT_EQ(seen.texts.size(), 1u);
      EXPECT_NE(seen.texts[0].find(c.chosen + " is a script run by /bin/sh"), std::string::npos) << seen.texts[0];
      EXPECT_TRUE(rows.empty());
      continue;
    }
    EXPECT_TRUE(seen.texts.empty());
    EXPECT_EQ(rows,
              std::vector<std::string>{"qvaddlater\t" + dir_ + "/later\tCPU " + std::to_string(cpu) + "\tnot running"});
    EXPECT_EQ(selected, 0) << "the new rule is selected";
    // Started now: the next pass pins it.
    qvtest::Child started(program, {});
    ASSERT_GT(started.pid(), 0);
    EXPECT_FALSE(AllThreads(started.pid(), second)) << "not pinned before the pass";
    EnforcementPass();
    EXPECT_TRUE(AllThreads(started.pid(), second));
    started.End();
  }
}

}  // namespace
