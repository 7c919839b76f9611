// The processors dialog and the ways to it, in the real dialog manager of the
// layer (offscreen), over a machine of 256 processors read from a tree of
// /sys of the test's own (through a stand-in "Kernel32.dll"), real rules
// files and a real process.
#include <gtest/gtest.h>

#include <sched.h>
#include <stdlib.h>
#include <string.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "rules/container.h"
#include "services/rules_file.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "ui/dialog.h"
#include "ui/globals.h"
#include "ui/processors.h"
#include "ui/rules_window.h"
#include "util/cpuset.h"

namespace {

std::string root;  // the tree the stand-in reads
BOOL MapOfTree(LOGICAL_PROCESSOR_RELATIONSHIP relation, PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length) {
  return QvLogicalProcessorInformationAt(root.c_str(), relation, buf, length);
}

std::string Range(int first, int count) { return std::to_string(first) + "-" + std::to_string(first + count - 1); }

CpuSet Set(const char* list) {
  CpuSet s;
  EXPECT_TRUE(ParseCpuSet(list, &s)) << list;
  return s;
}

// The machine: 2 packages of 128, 4 nodes of 64, a level-3 cache per 32,
// cores of two threads (core c holds 2c and 2c+1).
const int kCpus = 256;
int PackageOf(int cpu) { return cpu / 128; }
int NodeOf(int cpu) { return cpu / 64; }
int CacheOf(int cpu) { return cpu / 32; }

void Command(HWND dlg, int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

CpuSet TickedIn(HWND dlg) {
  CpuSet s;
  for (int cpu = 0; cpu < kCpus; cpu++)
    if (IsDlgButtonChecked(dlg, IDC_CPU0 + cpu) == BST_CHECKED) s.Add(cpu);
  return s;
}

std::string TextOf(HWND h) {
  char buf[512] = {0};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

QRect RectOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QWidget* TopWidget(const std::string& caption) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle().toStdString() == caption) return w;
  return nullptr;
}

// The dialog of that caption, once it is up.
HWND DialogOf(const std::string& caption) {
  struct Look {
    std::string caption;
    HWND found;
  } look{caption, NULL};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* l = reinterpret_cast<Look*>(lp);
        if (TextOf(h) == l->caption && IsWindowVisible(h)) l->found = h;
        return TRUE;
      },
      (LPARAM)&look);
  return look.found;
}

// Steps run one a timer tick inside the dialog's loop, each until it
// answers true; then the dialog is ended with `end`.
struct Run {
  std::vector<std::function<bool(HWND)>> steps;
  size_t at = 0;
  int ticks = 0;
  int end = IDCANCEL;
  DLGPROC proc = nullptr;
  bool inStep = false;
};
Run* run;

INT_PTR CALLBACK Harness(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 79) {
    if (run->inStep) return TRUE;
    run->inStep = true;
    if (run->at < run->steps.size() && ++run->ticks < 1000 && run->steps[run->at](dlg)) run->at++;
    run->inStep = false;
    if (run->at == run->steps.size() || run->ticks >= 1000) {
      KillTimer(dlg, 79);
      if (run->end == IDC_EXIT) SendMessageA(dlg, WM_COMMAND, IDC_EXIT, 0);
      else Command(dlg, run->end);
    }
    return TRUE;
  }
  INT_PTR r = run->proc(dlg, msg, wp, lp);
  if (msg == WM_INITDIALOG) SetTimer(dlg, 79, 20, NULL);
  return r;
}

INT_PTR RunDialog(const char* name, DLGPROC proc, LPARAM lp, int end, std::vector<std::function<bool(HWND)>> steps) {
  Run r;
  r.steps = std::move(steps);
  r.end = end;
  r.proc = proc;
  run = &r;
  INT_PTR result = DialogBoxParamA(NULL, name, NULL, Harness, lp);
  EXPECT_EQ(r.at, r.steps.size()) << "steps left when " << name << " ended";
  run = nullptr;
  return result;
}

// A user at the processors dialog that the program opens over its window:
// once it is up, `act` runs on it once.
class User {
 public:
  User(const std::string& caption, std::function<void(HWND)> act) : caption_(caption), act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      HWND d = done_ ? NULL : DialogOf(caption_);
      if (!d) return;
      done_ = true;
      act_(d);
    });
    timer_.start(20);
  }
  bool Acted() const { return done_; }

 private:
  std::string caption_;
  std::function<void(HWND)> act_;
  QTimer timer_;
  bool done_ = false;
};

// Picks the item of that text from the pop-up menu once it is up, by the
// keys a user would press; the items seen are kept.
struct Picker {
  std::string pick;
  std::vector<std::string> items;
  bool closed = false;
  void Look() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (!closed) QTimer::singleShot(10, [this] { Look(); });
      return;
    }
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      items.push_back(a->text().toStdString());
      if (a->text().toStdString() == pick) chosen = a;
    }
    if (chosen) menu->setActiveAction(chosen);
    QKeyEvent key(QEvent::KeyPress, chosen ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(menu, &key);
  }
};

class Processors : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    if (HasFatalFailure()) return;
    while (container.GetCount() > 0) container.Del(0);
    fname[0] = 0;
    ventana = NULL;
    root = dir_ + "/machine";
    WriteMachine();
    static const QvExport exports[] = {{"GetLogicalProcessorInformationEx", Export(MapOfTree)}};
    QvStandInModule("Kernel32.dll", exports, 1);
  }
  void TearDown() override {
    QvClearStandIn("Kernel32.dll");
    helper_.End();
    while (container.GetCount() > 0) container.Del(0);
    QvAnswerMessageBoxes(nullptr, nullptr);
    ventana = NULL;
    EnteredScratch::TearDown();
  }

  void File(const std::string& rel, const std::string& text) {
    std::filesystem::path p = std::filesystem::path(root) / rel;
    std::filesystem::create_directories(p.parent_path());
    Put(p.string(), text + "\n");
  }

  void WriteMachine() {
    File("sys/devices/system/cpu/online", Range(0, kCpus));
    File("sys/devices/system/cpu/present", Range(0, kCpus));
    for (int cpu = 0; cpu < kCpus; cpu++) {
      const std::string c = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/";
      const std::string pair = std::to_string(cpu & ~1) + "," + std::to_string(cpu | 1);
      File(c + "topology/physical_package_id", std::to_string(PackageOf(cpu)));
      File(c + "topology/core_id", std::to_string((cpu / 2) % 64));
      File(c + "topology/core_cpus_list", pair);
      File(c + "topology/thread_siblings_list", pair);
      File(c + "topology/package_cpus_list", Range(PackageOf(cpu) * 128, 128));
      File(c + "cache/index3/level", "3");
      File(c + "cache/index3/type", "Unified");
      File(c + "cache/index3/size", "32768K");
      File(c + "cache/index3/shared_cpu_list", Range(CacheOf(cpu) * 32, 32));
    }
    for (int node = 0; node < 4; node++)
      File("sys/devices/system/node/node" + std::to_string(node) + "/cpulist", Range(node * 64, 64));
  }

  void WriteRules(const std::string& bytes) {
    Put(dir_ + "/data.txt", bytes);
    ASSERT_TRUE(LoadRules());
  }

  // A running program of the test's, on processor 0 alone.
  std::string StartHelper() {
    std::string path = dir_ + "/bin/qvwidesleeper";
    EXPECT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), path));
    helper_ = qvtest::Child(path, {});
    EXPECT_GT(helper_.pid(), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    for (pid_t t : qvtest::ThreadIds(helper_.pid())) sched_setaffinity(t, sizeof one, &one);
    return path;
  }

  qvtest::Child helper_;
};

// Every processor has its box, in the group box of its package, node and
// cache group, the two threads of a core side by side; where the groups do
// not fit the screen, the scroll bar reaches every one of them, each whole.
TEST_F(Processors, LaidOutAsTheMapGroupsThem) {
  ProcessorsAsk ask;
  ask.path = "/usr/bin/wide";
  ask.processors = Set("0-3,200");
  std::map<int, std::string> groupOf;  // each box's group box, as seen
  std::map<int, QRect> at;             // each box where it was seen
  int positions = 0, overlaps = 0, outside = 0;
  QRect work;
  std::vector<std::function<bool(HWND)>> steps = {[&](HWND dlg) {
    RECT area{};
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    work = QRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
    EXPECT_TRUE(work.contains(RectOf(dlg))) << "the dialog fits the screen";
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDC_PROCESSORS_PATH)), "/usr/bin/wide");
    EXPECT_EQ(TickedIn(dlg), Set("0-3,200"));
    for (int cpu = 0; cpu < kCpus; cpu++) {
      HWND box = GetDlgItem(dlg, IDC_CPU0 + cpu);
      EXPECT_TRUE(box) << "no box for CPU " << cpu;
      if (box) {
        EXPECT_EQ(TextOf(box), "CPU " + std::to_string(cpu));
      }
    }
    EXPECT_EQ(GetDlgItem(dlg, IDC_CPU0 + kCpus), nullptr);
    QWidget* top = TopWidget("Processors of the rule");
    EXPECT_TRUE(top);
    if (!top) return true;
    // The picture of the documentation, where one is asked for (under Xvfb).
    if (const char* picture = getenv("QV_PROCESSORS_PICTURE")) {
      EXPECT_TRUE(top->grab().save(picture)) << picture;
    }
    const QRect path = RectOf(GetDlgItem(dlg, IDC_PROCESSORS_PATH));
    const QRect note = RectOf(GetDlgItem(dlg, IDC_PROCESSORS_NOTE));
    HWND scroll = GetDlgItem(dlg, IDC_PROCESSORS_SCROLL);
    for (int step = 0; step < 200; step++) {
      positions++;
      std::vector<std::pair<std::string, QRect>> frames;
      for (QGroupBox* g : top->findChildren<QGroupBox*>())
        if (g->isVisible())
          frames.push_back({g->title().toStdString(), QRect(g->mapToGlobal(QPoint(0, 0)), g->size())});
      for (int cpu = 0; cpu < kCpus; cpu++) {
        HWND box = GetDlgItem(dlg, IDC_CPU0 + cpu);
        if (!IsWindowVisible(box)) continue;
        QRect r = RectOf(box);
        if (r.intersects(path) || r.intersects(note)) overlaps++;
        if (!RectOf(dlg).contains(r)) outside++;
        at[cpu] = r;
        for (const auto& f : frames)
          if (f.second.contains(r)) groupOf[cpu] = f.first;
      }
      if (!scroll) break;
      SCROLLINFO before = {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
      GetScrollInfo(scroll, SB_CTL, &before);
      SendMessageA(dlg, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), (LPARAM)scroll);
      SCROLLINFO after = {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
      GetScrollInfo(scroll, SB_CTL, &after);
      if (after.nPos == before.nPos) break;
    }
    // The ticks stay whatever was shown.
    EXPECT_EQ(TickedIn(dlg), Set("0-3,200"));
    return true;
  }};
  EXPECT_EQ(RunDialog("PROCESSORS", ProcessorsDlgProc, (LPARAM)&ask, IDCANCEL, steps), IDCANCEL);
  EXPECT_EQ(overlaps, 0) << "boxes over the path or the note";
  EXPECT_EQ(outside, 0) << "boxes outside the dialog";
  EXPECT_EQ(groupOf.size(), (size_t)kCpus) << "boxes seen in a group box, over " << positions << " positions";
  for (int cpu = 0; cpu < kCpus; cpu++) {
    SCOPED_TRACE("CPU " + std::to_string(cpu));
    const std::string want = "Package " + std::to_string(PackageOf(cpu)) + ", node " + std::to_string(NodeOf(cpu)) +
                             ", cache group " + std::to_string(CacheOf(cpu));
    EXPECT_EQ(groupOf[cpu].substr(0, want.size()), want);
    if (cpu % 2 == 0) {
      // The core's second thread just right of its first, on its row.
      const QRect a = at[cpu], b = at[cpu + 1];
      EXPECT_EQ(a.top(), b.top());
      EXPECT_GE(b.left(), a.right());
      EXPECT_LE(b.left() - a.right(), 2);
    }
  }
}

// The sets of the map, over every processor: picked by a right press on a
// box or from "Tic&k a set...", the set's boxes alone are ticked, and OK
// gives them.
TEST_F(Processors, TickMenuTicksASetOfEveryProcessor) {
  const struct {
    const char* what;
    bool button;
    const char* pick;
    const char* want;
  } cases[] = {
      {"a right press on a box", false, "Tick node:3", "192-255"},
      {"the button", true, "Tick package:1", "128-255"},
      {"the button, a cache group past 63", true, "Tick cache:5", "160-191"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessorsAsk ask;
    ask.processors = Set("0");
    Picker picker;
    picker.pick = c.pick;
    std::vector<std::function<bool(HWND)>> steps = {[&](HWND dlg) {
      QTimer::singleShot(0, [&] { picker.Look(); });
      if (c.button) {
        Command(dlg, IDC_PROCESSORS_TICK);
      } else {
        // The box of processor 1, as a user finds it.
        QWidget* top = TopWidget("Processors of the rule");
        QRect r = RectOf(GetDlgItem(dlg, IDC_CPU0 + 1));
        QWidget* w = top ? top->childAt(top->mapFromGlobal(r.center())) : nullptr;
        EXPECT_TRUE(w) << "no box at the centre of box 1";
        if (!w) return true;
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &press);
      }
      picker.closed = true;
      EXPECT_EQ(FormatCpuSet(TickedIn(dlg)), c.want);
      return true;
    }};
    EXPECT_EQ(RunDialog("PROCESSORS", ProcessorsDlgProc, (LPARAM)&ask, IDOK, steps), IDOK);
    EXPECT_EQ(FormatCpuSet(ask.processors), c.want);
    std::set<std::string> items(picker.items.begin(), picker.items.end());
    for (const char* word : {"Tick one-per-core", "Tick package:0", "Tick package:1", "Tick node:0", "Tick node:3",
                             "Tick cache:0", "Tick cache:7"})
      EXPECT_EQ(items.count(word), 1u) << word;
  }
}

// The main dialog: the boxes of 0 to 31 and a line of the selection's
// processors above them, which a Save from the boxes keeps; the processors
// dialog changes them.
TEST_F(Processors, MainDialogShowsAndKeepsTheProcessorsAbove31) {
  const std::string path = StartHelper();
  const struct {
    const char* what;
    const char* rule;    // after "path|"; null for none
    const char* above;   // the line beside the boxes
    DWORD tick;          // the boxes ticked before Save
    const char* dialog;  // when not null: the processors dialog's choice
    const char* stored;  // data.txt's line after "path|"
  } cases[] = {
      {"a wide rule, the boxes changed", "@0-3,64-71", "Also CPU 64-71", 0x3, nullptr, "@0-1,64-71"},
      {"a rule of the boxes alone", "0005", "None of the processors above CPU 31", 0x2, nullptr, "0002"},
      {"no rule", nullptr, "None of the processors above CPU 31", 0x3, nullptr, "0003"},
      {"the processors dialog", "@0-3,64-71", "Also CPU 200", 0x2, "1,200", "@1,200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    while (container.GetCount() > 0) container.Del(0);
    WriteRules(c.rule ? path + "|" + c.rule + "\r\n" : "");
    std::string shown, after;
    CpuSet chosenShown;
    std::unique_ptr<User> user;  // made once the dialog has made the application
    RunDialog("DIALOG", MainDlgProc, 0, IDC_EXIT, {[&](HWND dlg) {
                ventana = dlg;
                Command(dlg, IDC_UPDATE);
                LRESULT at = SendDlgItemMessageA(dlg, IDC_LIST, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)path.c_str());
                EXPECT_NE(at, LB_ERR) << "the program is listed";
                SendDlgItemMessageA(dlg, IDC_LIST, LB_SETCURSEL, (WPARAM)at, 0);
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_LIST, LBN_SELCHANGE), 0);
                shown = TextOf(GetDlgItem(dlg, IDC_ABOVE));
                if (c.dialog) {
                  user = std::make_unique<User>("Processors of the program", [&](HWND d) {
                    chosenShown = TickedIn(d);
                    CpuSet want = Set(c.dialog);
                    for (int cpu = 0; cpu < kCpus; cpu++)
                      CheckDlgButton(d, IDC_CPU0 + cpu, want.Has(cpu) ? BST_CHECKED : BST_UNCHECKED);
                    Command(d, IDOK);
                  });
                  Command(dlg, IDC_PROCESSORS);
                  after = TextOf(GetDlgItem(dlg, IDC_ABOVE));
                }
                for (int i = 0; i < 32; i++)
                  CheckDlgButton(dlg, IDC_CPU0 + i, (c.tick >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
                Command(dlg, IDOK);
                return true;
              }});
    if (c.dialog) {
      EXPECT_TRUE(user && user->Acted()) << "the processors dialog showed";
      EXPECT_EQ(FormatCpuSet(chosenShown), "0,64-71") << "it shows the boxes and the line";
      EXPECT_EQ(after, c.above);
    } else {
      EXPECT_EQ(shown, c.above);
    }
    EXPECT_EQ(Get("data.txt"), path + "|" + c.stored + "\r\n");
  }
}

// The rules window's "C&hange..." asks through the processors dialog: every
// processor of the rule ticked, those this machine lacks told and kept, and
// OK stores the choice.
TEST_F(Processors, RulesWindowChangeAsksThroughIt) {
  const std::string path = dir_ + "/bin/qvwiderule";
  const struct {
    const char* what;
    const char* rule;
    const char* ticked;  // shown at first
    const char* note;    // a part of the note, "" for none
    int untick;
    const char* stored;
    const char* cell;   // the row's processors
    const char* named;  // the processors the row names
  } cases[] = {
      {"a wide rule", "@0-3,64-71", "0-3,64-71", "", 64, "@0-3,65-71", "CPU 0-3, 64-71", "0-3,64-71"},
      {"a rule of the boxes alone", "0003", "0-1", "", 1, "0001", "CPU 0-1", "0-1"},
      {"a rule from a bigger machine", "@2,255,300-301", "2,255", "Also CPU 300-301, which no box here shows: kept.",
       255, "@2,300-301", "CPU 2, 255, 300-301", "2,255,300-301"},
      {"a rule of a set", "@node:3", "192-255", "", 192, "@193-255", "node:3 (CPU 192-255)", "192-255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    while (container.GetCount() > 0) container.Del(0);
    WriteRules(path + "|" + c.rule + "\r\n");
    std::string ticked, note;
    std::unique_ptr<User> user;  // made once the window has made the application
    std::string cell;
    RunDialog("RULES", RulesDlgProc, 0, IDCANCEL, {[&](HWND dlg) {
                if (SendDlgItemMessageA(dlg, IDC_RULES, LVM_GETITEMCOUNT, 0, 0) != 1) return false;
                char text[256] = {0};
                LVITEMA item;
                memset(&item, 0, sizeof item);
                item.iSubItem = 2;
                item.pszText = text;
                item.cchTextMax = sizeof text;
                SendDlgItemMessageA(dlg, IDC_RULES, LVM_GETITEMTEXTA, 0, (LPARAM)&item);
                cell = text;
                user = std::make_unique<User>("Processors of the rule", [&](HWND d) {
                  ticked = FormatCpuSet(TickedIn(d));
                  note = TextOf(GetDlgItem(d, IDC_PROCESSORS_NOTE));
                  CheckDlgButton(d, IDC_CPU0 + c.untick, BST_UNCHECKED);
                  Command(d, IDOK);
                });
                Command(dlg, IDC_CHANGE);
                return true;
              }});
    EXPECT_TRUE(user && user->Acted()) << "the processors dialog showed";
    // Marked where this machine (not the tree's) has none of them.
    const CpuSet named = Set(c.named);
    const bool none = !named.Intersects(GetSystemProcessors());
    EXPECT_EQ(cell, std::string(c.cell) + (none ? " (none of them on this machine)" : ""));
    EXPECT_EQ(ticked, c.ticked);
    if (*c.note) EXPECT_NE(note.find(c.note), std::string::npos) << note;
    else EXPECT_EQ(note, "");
    EXPECT_EQ(Get("data.txt"), path + "|" + c.stored + "\r\n");
  }
}

}  // namespace
