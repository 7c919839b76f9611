// The user-interface layer in-process, on Qt's offscreen platform: the real
// dialog built from the embedded template, driven by simulated input and by
// the messages the program sends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QIcon>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/qt/rcfile.h"
#include "platform/win.h"

namespace {

const HINSTANCE kInst = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));

struct Msg {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// One run of the dialog: body runs inside the modal loop, then the quit
// message ends it.
struct DialogRun {
  std::vector<Msg> log;
  std::function<void(HWND)> body;
  INT_PTR initResult = TRUE;
  INT_PTR closeResult = FALSE;
  HWND dialog = nullptr;
  bool quitFromBody = true;
  WPARAM quitOnTimer = 0;  // a timer whose tick posts the quit message
};
DialogRun* g_run = nullptr;

INT_PTR TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  DialogRun* r = g_run;
  r->log.push_back({m, w, l});
  if (m == WM_INITDIALOG) {
    r->dialog = h;
    QTimer::singleShot(0, [r, h] {
      if (r->body) r->body(h);
      if (r->quitFromBody) PostQuitMessage(0);
    });
    return r->initResult;
  }
  if (m == WM_CLOSE) return r->closeResult;
  if (m == WM_TIMER && w == r->quitOnTimer) PostQuitMessage(0);
  return FALSE;
}

INT_PTR RunDialog(DialogRun& r) {
  g_run = &r;
  INT_PTR result = DialogBoxParamA(kInst, "DIALOG", nullptr, TestProc, 0);
  g_run = nullptr;
  return result;
}

// Processes events until pred holds or the deadline passes.
bool WaitFor(const std::function<bool()>& pred, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(5);
  }
  return true;
}

QWidget* TopOf(HWND) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QStringLiteral("QuorvaneResident") && !w->isHidden()) return w;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QStringLiteral("QuorvaneResident")) return w;
  return nullptr;
}

QRect RectOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The widget found at the centre of a control's rectangle, as a user would.
QWidget* WidgetOf(HWND dlg, int id) {
  QWidget* top = TopOf(dlg);
  QRect r = RectOf(GetDlgItem(dlg, id));
  QWidget* w = top ? top->childAt(top->mapFromGlobal(r.center())) : nullptr;
  return w;
}

QPoint CentreIn(QWidget* w, HWND ctl) { return w->mapFromGlobal(RectOf(ctl).center()); }

int Count(const DialogRun& r, UINT msg, WPARAM wp) {
  int n = 0;
  for (const Msg& m : r.log) n += m.msg == msg && m.wp == wp;
  return n;
}

std::string TextOf(HWND h) {
  char buf[300];
  int n = GetWindowTextA(h, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n));
}

struct Expected {
  int id;
  const char* cls;
  std::string text;
  DWORD style;
  int x, y, cx, cy;
};

std::vector<Expected> TemplateControls() {
  const DWORD cv = WS_CHILD | WS_VISIBLE;
  std::vector<Expected> e;
  e.push_back({65535, "button", "Available applications", cv | WS_GROUP | BS_GROUPBOX, 6, 5, 394, 118});
  e.push_back({101, "listbox", "ListBox1",
               cv | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS, 11,
               20, 383, 103});
  e.push_back({65535, "button", "Affinity", cv | WS_GROUP | BS_GROUPBOX, 6, 125, 190, 111});
  for (int i = 0; i < 32; ++i) {
    int x = (int[]){11, 59, 107, 155}[i / 8];
    int w = i <= 3 ? 34 : i <= 7 ? 35 : 39;
    e.push_back({200 + i, "button", "CPU " + std::to_string(i), cv | WS_TABSTOP | BS_AUTOCHECKBOX, x, 142 + 11 * (i % 8),
                 w, 12});
  }
  DWORD push = cv | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER;
  e.push_back({1, "button", "&Save", cv | WS_TABSTOP | BS_DEFPUSHBUTTON | BS_CENTER, 350, 129, 50, 14});
  e.push_back({2, "button", "&Close", push, 350, 147, 50, 14});
  e.push_back({3, "button", "&Exit", push, 350, 222, 50, 14});
  e.push_back({4, "button", "&Update", push, 202, 129, 48, 14});
  e.push_back({5, "button", "&Default", push, 202, 147, 48, 14});
  return e;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ReadSourceScript() {
  FILE* f = fopen(QV_RC_FILE, "rb");
  std::string s;
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

// ------------------------------------------------------------------ the template

TEST(Template, ScriptHoldsTheDialogAsGiven) {
  qv::DlgTemplate t;
  std::string err;
  ASSERT_TRUE(qv::ReadDialogTemplate(ReadSourceScript(), "DIALOG", &t, &err)) << err;
  EXPECT_EQ(t.style, DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK));
  EXPECT_EQ(t.exstyle, DWORD(WS_EX_DLGMODALFRAME));
  EXPECT_EQ((std::vector<int>{t.x, t.y, t.cx, t.cy}), (std::vector<int>{195, 87, 406, 243}));
  EXPECT_EQ(t.caption, "QuorvaneResident");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.face, "Microsoft Sans Serif");
  std::vector<Expected> want = TemplateControls();
  ASSERT_EQ(t.items.size(), 40u);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i + 1));
    const qv::DlgItem& c = t.items[i];
    EXPECT_EQ(c.id, want[i].id);
    EXPECT_EQ(Lower(c.cls), want[i].cls);
    EXPECT_EQ(c.text, want[i].text);
    EXPECT_EQ(c.style, want[i].style);
    EXPECT_EQ((std::vector<int>{c.x, c.y, c.cx, c.cy}), (std::vector<int>{want[i].x, want[i].y, want[i].cx, want[i].cy}));
  }
  EXPECT_EQ(qv::FindIconFile(ReadSourceScript(), "1"), "quorvane.ico");
}

TEST(Template, ReaderSkipsWhatItDoesNotNeed) {
  const std::string script =
      "#include <windows.h>\n"
      "LANGUAGE 9, 1\n"
      "1 24 \"quorvane.manifest\"\n"
      "/* a comment\n over lines */\n"
      "STRINGTABLE\nBEGIN\n 1, \"one\"\nEND\n"
      "OTHER DIALOGEX 0, 0, 10, 10\nSTYLE WS_POPUP\nBEGIN\n CONTROL \"x\", 7, \"Button\", BS_PUSHBUTTON, 0,0,1,1\nEND\n"
      "1 VERSIONINFO\n FILEVERSION 1,0,0,0\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n END\nEND\n"
      "\"DIALOG\" DIALOG MOVEABLE PURE 1, 2, 30, 40\n"
      "CAPTION \"A \"\"quoted\"\" caption\"\n"
      "FONT 9, \"Face\"\n"
      "{\n"
      "  CONTROL \"t\", -1, \"Static\", SS_LEFT | NOT WS_VISIBLE, 1, 2, 3, 4   // trailing comment\n"
      "  PUSHBUTTON \"&Go\", 9, 5, 6, 7, 8, WS_DISABLED\n"
      "}\n"
      "2 ICON \"two.ico\"\n"
      "1 ICON \"one.ico\"\n";
  qv::DlgTemplate t;
  std::string err;
  ASSERT_TRUE(qv::ReadDialogTemplate(script, "dialog", &t, &err)) << err;
  EXPECT_EQ(t.caption, "A \"quoted\" caption");
  EXPECT_EQ(t.style, DWORD(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION));  // the default, with the caption
  ASSERT_EQ(t.items.size(), 2u);
  EXPECT_EQ(t.items[0].id, 65535);
  EXPECT_EQ(t.items[0].style, DWORD(WS_CHILD));  // NOT takes WS_VISIBLE away
  EXPECT_EQ(t.items[1].style, DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED));
  EXPECT_EQ(t.items[1].text, "&Go");
  EXPECT_EQ(qv::FindIconFile(script, "1"), "one.ico");
  EXPECT_EQ(qv::FindIconFile(script, "3"), "");

  EXPECT_FALSE(qv::ReadDialogTemplate(script, "NONE", &t, &err));
  EXPECT_NE(err.find("NONE"), std::string::npos);
  EXPECT_FALSE(qv::ReadDialogTemplate("D DIALOG 0,0,1,1\nSTYLE WS_BOGUS\nBEGIN\nEND\n", "D", &t, &err));
  EXPECT_NE(err.find("WS_BOGUS"), std::string::npos);
  EXPECT_FALSE(qv::ReadDialogTemplate("D DIALOG 0,0,1,1\nBEGIN\nCONTROL \"a\" 1\n", "D", &t, &err));
}

TEST(Dialog, BuiltFromTheTemplate) {
  DialogRun r;
  r.body = [&r](HWND h) {
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.front().msg, UINT(WM_INITDIALOG));
    EXPECT_EQ(r.log.front().wp, reinterpret_cast<WPARAM>(GetDlgItem(h, 101)));  // the control to get the focus
    EXPECT_EQ(TextOf(h), "QuorvaneResident");
    std::vector<Expected> want = TemplateControls();
    QRect dlg = RectOf(h);
    QWidget* top = TopOf(h);
    ASSERT_NE(top, nullptr);
    // Pixels per dialog unit, from the dialog's own client size.
    double sx = top->width() / 406.0, sy = top->height() / 243.0;
    EXPECT_GT(sx, 1.0);
    EXPECT_GT(sy, 1.0);
    for (const Expected& e : want) {
      if (e.id == 65535) continue;
      SCOPED_TRACE("id " + std::to_string(e.id));
      HWND c = GetDlgItem(h, e.id);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(GetDlgCtrlID(c), e.id);
      EXPECT_EQ(TextOf(c), e.text);
      EXPECT_TRUE(IsWindowVisible(c));
      QRect rc = RectOf(c);
      QPoint at = top->mapFromGlobal(rc.topLeft());
      EXPECT_NEAR(at.x(), e.x * sx, 1.5);
      EXPECT_NEAR(at.y(), e.y * sy, 1.5);
      EXPECT_NEAR(rc.width(), e.cx * sx, 1.5);
      EXPECT_NEAR(rc.height(), e.cy * sy, 1.5);
      EXPECT_TRUE(dlg.contains(rc));
    }
    EXPECT_EQ(GetDlgItem(h, 999), nullptr);
    // A point inside both the first group box and the list box hits the list.
    QWidget* hit = WidgetOf(h, 101);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(qobject_cast<QListWidget*>(hit) || qobject_cast<QListWidget*>(hit->parentWidget()));
    // Focus went to the first control that takes it, and Tab walks the template's order.
    std::vector<int> order;
    for (int i = 0; i < 38; ++i) {
      QWidget* f = top->focusWidget();
      ASSERT_NE(f, nullptr);
      int id = 0;
      for (const Expected& e : want)
        if (e.id != 65535 && WidgetOf(h, e.id) && (WidgetOf(h, e.id) == f || WidgetOf(h, e.id)->parentWidget() == f))
          id = e.id;
      order.push_back(id);
      QTest::keyClick(f, Qt::Key_Tab);
    }
    std::vector<int> want_order = {101};
    for (int i = 0; i < 32; ++i) want_order.push_back(200 + i);
    for (int id : {1, 2, 3, 4, 5}) want_order.push_back(id);
    EXPECT_EQ(order, want_order);
  };
  EXPECT_EQ(RunDialog(r), 0);
}

TEST(Dialog, FalseFromInitLeavesTheFocusAlone) {
  DialogRun r;
  r.initResult = FALSE;
  r.body = [](HWND h) { EXPECT_EQ(TopOf(h)->focusWidget(), nullptr); };
  RunDialog(r);
}

// ------------------------------------------------------------------ lifecycle

TEST(Dialog, QuitEndsTheLoopThenDestroyFollows) {
  DialogRun r;
  r.quitFromBody = false;
  r.body = [](HWND h) {
    EXPECT_TRUE(IsWindowVisible(h));  // shown by the dialog manager
    PostMessageA(h, WM_USER + 7, 1, 2);
    PostQuitMessage(0);
    // The quit message is taken only when no other message waits.
    PostMessageA(h, WM_USER + 8, 0, 0);
  };
  EXPECT_EQ(RunDialog(r), 0);
  ASSERT_GE(r.log.size(), 3u);
  EXPECT_EQ(r.log.front().msg, UINT(WM_INITDIALOG));
  EXPECT_EQ(Count(r, WM_USER + 7, 1), 1);
  EXPECT_EQ(Count(r, WM_USER + 8, 0), 1);
  EXPECT_EQ(r.log.back().msg, UINT(WM_DESTROY));
  EXPECT_EQ(Count(r, WM_DESTROY, 0), 1);
  // The window is gone with its controls.
  EXPECT_FALSE(IsWindowVisible(r.dialog));
  EXPECT_EQ(GetDlgItem(r.dialog, 101), nullptr);
  EXPECT_EQ(SendDlgItemMessageA(r.dialog, 101, LB_GETCOUNT, 0, 0), 0);
}

TEST(Dialog, SecondQuitFromDestroyDoesNotEndTheNextDialog) {
  // As the program does: WM_DESTROY sent by itself posts the quit, and the
  // final destruction posts another one.
  static int destroys;
  destroys = 0;
  auto proc = [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      QTimer::singleShot(0, [h] { SendMessageA(h, WM_DESTROY, 0, 0); });
      return TRUE;
    }
    if (m == WM_DESTROY) {
      ++destroys;
      PostQuitMessage(0);
    }
    return FALSE;
  };
  EXPECT_EQ(DialogBoxParamA(kInst, "DIALOG", nullptr, proc, 0), 0);
  EXPECT_EQ(destroys, 2);
  // The next dialog runs until its own quit, posted at its timer's tick.
  DialogRun r;
  r.quitFromBody = false;
  r.quitOnTimer = 9;
  r.body = [](HWND h) { SetTimer(h, 9, 100, nullptr); };
  RunDialog(r);
  EXPECT_EQ(Count(r, WM_TIMER, 9), 1);
}

TEST(Dialog, MissingTemplateFailsAtOnce) {
  EXPECT_EQ(DialogBoxParamA(kInst, "NOSUCH", nullptr, TestProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(kInst, MAKEINTRESOURCE(77), nullptr, TestProc, 0), -1);
}

TEST(Dialog, ShowAndHide) {
  DialogRun r;
  r.body = [](HWND h) {
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));  // it was visible
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, 1)));
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(h, 1)));
    EXPECT_TRUE(ShowWindow(GetDlgItem(h, 4), SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, 4)));
    EXPECT_TRUE(IsWindowVisible(h));
  };
  RunDialog(r);
}

// ------------------------------------------------------------------ list box 101

TEST(ListBox, SortedIgnoringCaseWithData) {
  DialogRun r;
  r.body = [&r](HWND h) {
    auto add = [h](const char* s) { return SendDlgItemMessageA(h, 101, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)); };
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETCURSEL, 0, 0), LB_ERR);
    // Qt's own order would put every upper-case path first.
    struct Case {
      const char* text;
      LRESULT pos;
      DWORD data;
    } cases[] = {
        {"/usr/bin/zsh", 0, 0x1},         {"/USR/BIN/bash", 0, 0x2}, {"/usr/bin/Python3", 1, 0x4},
        {"/usr/bin/python3", 2, 0x8},     {"/Opt/a", 0, 0xFFFFFFFFu}, {"/usr/bin/ZZ", 5, 0x80000000u},
    };
    for (const Case& c : cases) {
      LRESULT pos = add(c.text);
      EXPECT_EQ(pos, c.pos) << c.text;
      EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_SETITEMDATA, pos, static_cast<LPARAM>(c.data)), TRUE);
    }
    const char* order[] = {"/Opt/a", "/USR/BIN/bash", "/usr/bin/Python3", "/usr/bin/python3", "/usr/bin/zsh", "/usr/bin/ZZ"};
    DWORD data[] = {0xFFFFFFFFu, 0x2, 0x4, 0x8, 0x1, 0x80000000u};
    ASSERT_EQ(SendDlgItemMessageA(h, 101, LB_GETCOUNT, 0, 0), 6);
    for (int i = 0; i < 6; ++i) {
      char buf[260] = "";
      EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf)), LRESULT(strlen(order[i])));
      EXPECT_STREQ(buf, order[i]);
      EXPECT_EQ(static_cast<DWORD>(SendDlgItemMessageA(h, 101, LB_GETITEMDATA, i, 0)), data[i]);
    }
    char buf[8] = "keep";
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETTEXT, 6, reinterpret_cast<LPARAM>(buf)), LB_ERR);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETITEMDATA, 6, 0), LB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETITEMDATA, WPARAM(-1), 0), LB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_SETITEMDATA, 6, 1), LB_ERR);
    // Selection by the program: no notification.
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_SETCURSEL, WPARAM(-1), 0), LB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_SETCURSEL, 0, 0), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE)), 0);
    // Emptied: nothing to select, nothing to read.
    SendDlgItemMessageA(h, 101, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETITEMDATA, 0, 0), LB_ERR);
    EXPECT_EQ(add("only"), 0);
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE)), 0);
  };
  RunDialog(r);
}

TEST(ListBox, FindsAWholeTextIgnoringAsciiCase) {
  DialogRun r;
  r.body = [](HWND h) {
    // Sorted: 0 "/opt/a", 1 "/usr/b", 2 "/USR/B", 3 "/usr/\xc3\xa9".
    for (const char* s : {"/usr/b", "/opt/a", "/USR/B", "/usr/\xc3\xa9"})
      SendDlgItemMessageA(h, 101, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    struct Case {
      const char* name;
      WPARAM after;
      const char* text;
      LRESULT found;
    } cases[] = {
        {"from the start", WPARAM(-1), "/usr/b", 1},
        {"other case", WPARAM(-1), "/Opt/A", 0},
        {"after a match", 1, "/usr/b", 2},
        {"round again", 2, "/usr/b", 1},
        {"only the start of an entry", WPARAM(-1), "/usr", LB_ERR},
        {"longer than an entry", WPARAM(-1), "/opt/ab", LB_ERR},
        {"other bytes keep their case", WPARAM(-1), "/usr/\xc3\x89", LB_ERR},
        {"same bytes", WPARAM(-1), "/USR/\xc3\xa9", 3},
        {"start past the end", 9, "/opt/a", 0},
    };
    for (const Case& c : cases)
      EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_FINDSTRINGEXACT, c.after, reinterpret_cast<LPARAM>(c.text)), c.found)
          << c.name;
    SendDlgItemMessageA(h, 101, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("/opt/a")), LB_ERR)
        << "empty list";
  };
  RunDialog(r);
}

// The list scrolls sideways as far as its horizontal extent asks, and a new
// content starts at the left edge.
TEST(ListBox, HorizontalExtentAndRefill) {
  DialogRun r;
  r.body = [](HWND h) {
    HWND list = GetDlgItem(h, 101);
    auto* l = qobject_cast<QListWidget*>(WidgetOf(h, 101)->parentWidget());
    ASSERT_NE(nullptr, l);
    QScrollBar* bar = l->horizontalScrollBar();
    const std::string wide = "/" + std::string(300, 'w');
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("/bin/sh"));
    EXPECT_TRUE(WaitFor([bar] { return bar->maximum() == 0; }));
    EXPECT_EQ(0, SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0));
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 4000, 0);
    EXPECT_EQ(4000, SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0));
    EXPECT_EQ(4000 - l->viewport()->width(), bar->maximum());
    EXPECT_TRUE(WaitFor([l] { return l->horizontalScrollBar()->isVisible(); })) << "the template asks for WS_HSCROLL";
    // Entries wider than the extent still scroll into view whole.
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 10, 0);
    EXPECT_TRUE(WaitFor([&] { return bar->maximum() + l->viewport()->width() >= l->fontMetrics().horizontalAdvance(QString::fromStdString(wide)); }));

    SendMessageA(list, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
    EXPECT_GT(GetScrollPos(list, SB_HORZ), 0);
    EXPECT_EQ(bar->maximum(), GetScrollPos(list, SB_HORZ));
    SendMessageA(list, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 25), 0);
    EXPECT_EQ(25, GetScrollPos(list, SB_HORZ));
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 4000, 0);
    EXPECT_EQ(0, GetScrollPos(list, SB_HORZ)) << "a refill starts at the left edge";
  };
  RunDialog(r);
}

// Text is measured in the font selected into a window's context: the
// system's at first, the dialog's once selected.
TEST(Text, MeasuredInTheSelectedFont) {
  DialogRun r;
  r.body = [](HWND h) {
    HWND list = GetDlgItem(h, 101);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(font, reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)));
    const char text[] = "/usr/lib/x86_64-linux-gnu/\xc3\xa9t\xc3\xa9";
    int n = static_cast<int>(strlen(text));
    HDC dc = GetDC(list);
    ASSERT_NE(nullptr, dc);
    SIZE plain{}, dialog{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text, n, &plain));
    HGDIOBJ system = SelectObject(dc, font);
    EXPECT_NE(nullptr, system);
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text, n, &dialog));
    QString q = QString::fromUtf8(text);
    EXPECT_EQ(QFontMetrics(QApplication::font()).horizontalAdvance(q), plain.cx);
    EXPECT_EQ(QFontMetrics(TopOf(h)->font()).horizontalAdvance(q), dialog.cx);
    EXPECT_EQ(QFontMetrics(TopOf(h)->font()).height(), dialog.cy);
    EXPECT_EQ(font, SelectObject(dc, system));
    EXPECT_EQ(nullptr, SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x1234)));
    SIZE empty{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "", 0, &empty));
    EXPECT_EQ(0, empty.cx);
    EXPECT_EQ(1, ReleaseDC(list, dc));
    EXPECT_EQ(0, ReleaseDC(list, dc));
    EXPECT_FALSE(GetTextExtentPoint32A(dc, text, n, &plain));
  };
  RunDialog(r);
}

TEST(ListBox, UserChangesNotify) {
  DialogRun r;
  r.body = [&r](HWND h) {
    HWND list = GetDlgItem(h, 101);
    for (const char* s : {"c", "a", "b"}) SendDlgItemMessageA(h, 101, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    auto* lw = qobject_cast<QListWidget*>(WidgetOf(h, 101)->parentWidget());
    ASSERT_NE(lw, nullptr);
    // A click on the second entry.
    QRect item = lw->visualItemRect(lw->item(1));
    QTest::mouseClick(lw->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE)), 1);
    bool fromList = false;
    for (const Msg& m : r.log)
      if (m.msg == WM_COMMAND && m.wp == MAKEWPARAM(101, LBN_SELCHANGE)) fromList = m.lp == reinterpret_cast<LPARAM>(list);
    EXPECT_TRUE(fromList);
    // The keyboard: Down moves to the third.
    QTest::keyClick(lw, Qt::Key_Down);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE)), 2);
    // The program's own changes stay silent.
    SendDlgItemMessageA(h, 101, LB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(h, 101, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("0"));
    SendDlgItemMessageA(h, 101, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE)), 2);
  };
  RunDialog(r);
}

// ------------------------------------------------------------------ buttons

TEST(Buttons, AutoCheckboxTicksItselfAndSendsItsCommand) {
  DialogRun r;
  r.body = [&r](HWND h) {
    QWidget* box = WidgetOf(h, 205);
    ASSERT_NE(qobject_cast<QCheckBox*>(box), nullptr);
    EXPECT_EQ(IsDlgButtonChecked(h, 205), UINT(BST_UNCHECKED));
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, CentreIn(box, GetDlgItem(h, 205)));
    EXPECT_EQ(IsDlgButtonChecked(h, 205), UINT(BST_CHECKED));
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(205, BN_CLICKED)), 1);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(IsDlgButtonChecked(h, 205), UINT(BST_UNCHECKED));
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(205, BN_CLICKED)), 2);
    // The program's ticks send nothing.
    EXPECT_TRUE(CheckDlgButton(h, 231, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(h, 231), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(h, 230), UINT(BST_UNCHECKED));
    EXPECT_TRUE(CheckDlgButton(h, 231, BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(h, 231), UINT(BST_UNCHECKED));
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(231, BN_CLICKED)), 0);
    EXPECT_FALSE(CheckDlgButton(h, 999, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(h, 999), UINT(BST_UNCHECKED));
  };
  RunDialog(r);
}

TEST(Buttons, EnableStates) {
  DialogRun r;
  r.body = [&r](HWND h) {
    HWND box = GetDlgItem(h, 210);
    EXPECT_TRUE(IsWindowEnabled(box));
    EXPECT_FALSE(EnableWindow(box, FALSE));  // it was enabled
    EXPECT_FALSE(IsWindowEnabled(box));
    EXPECT_TRUE(EnableWindow(box, FALSE));  // it was disabled
    // A disabled box ignores the click, and a tick by the program still shows.
    QWidget* w = TopOf(h)->childAt(TopOf(h)->mapFromGlobal(RectOf(box).center()));
    if (w) QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, CentreIn(w, box));
    EXPECT_EQ(IsDlgButtonChecked(h, 210), UINT(BST_UNCHECKED));
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(210, BN_CLICKED)), 0);
    CheckDlgButton(h, 210, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(h, 210), UINT(BST_CHECKED));
    EXPECT_TRUE(EnableWindow(box, TRUE));
    EXPECT_TRUE(IsWindowEnabled(box));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, 211)));
    EXPECT_FALSE(IsWindowEnabled(nullptr));
  };
  RunDialog(r);
}

// ------------------------------------------------------------------ dialog-manager keys

struct KeyCase {
  const char* name;
  int focusId;  // control that has the focus (0: the list box)
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  UINT wantMsg;
  WPARAM wantWp;
};

TEST(Keys, DialogManagerKeys) {
  const KeyCase cases[] = {
      {"Enter on the list", 101, Qt::Key_Return, Qt::NoModifier, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED)},
      {"keypad Enter on a box", 203, Qt::Key_Enter, Qt::KeypadModifier, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED)},
      {"Enter on Update", 4, Qt::Key_Return, Qt::NoModifier, WM_COMMAND, MAKEWPARAM(4, BN_CLICKED)},
      {"Enter on Close", 2, Qt::Key_Return, Qt::NoModifier, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED)},
      {"Escape", 101, Qt::Key_Escape, Qt::NoModifier, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED)},
      {"Alt+F4", 200, Qt::Key_F4, Qt::AltModifier, WM_CLOSE, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRun r;
    r.body = [&](HWND h) {
      QWidget* target = WidgetOf(h, c.focusId);
      ASSERT_NE(target, nullptr);
      if (c.focusId == 101) target = target->parentWidget();
      QTest::keyClick(target, c.key, c.mods);
    };
    RunDialog(r);
    EXPECT_EQ(Count(r, c.wantMsg, c.wantWp), 1);
    int commands = 0;
    for (const Msg& m : r.log) commands += m.msg == WM_COMMAND;
    EXPECT_EQ(commands, 1);
    if (c.wantMsg == WM_CLOSE) {  // left to the dialog manager, which makes it command 2
      EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED)), 1);
    }
  }
}

// The default look goes with the push button that Enter would press.
TEST(Keys, DefaultLookFollowsTheFocus) {
  DialogRun r;
  r.body = [&](HWND h) {
    auto defaults = [h] {
      std::string ids;
      for (int id : {1, 2, 3, 4, 5})
        if (auto* b = qobject_cast<QPushButton*>(WidgetOf(h, id)); b && b->isDefault()) ids += std::to_string(id);
      return ids;
    };
    ASSERT_TRUE(WaitFor([h] { return TopOf(h)->isActiveWindow(); }));
    EXPECT_EQ("1", defaults()) << "Save at the start";
    struct Step {
      const char* name;
      int focusId;
      const char* look;
    } steps[] = {
        {"Update", 4, "4"}, {"Close", 2, "2"},   {"a box", 205, "1"},
        {"Exit", 3, "3"},   {"the list", 101, "1"}, {"Save", 1, "1"},
    };
    for (const Step& st : steps) {
      QWidget* w = WidgetOf(h, st.focusId);
      ASSERT_NE(nullptr, w) << st.name;
      if (st.focusId == 101) w = w->parentWidget();
      w->setFocus(Qt::TabFocusReason);
      EXPECT_TRUE(WaitFor([w] { return w->hasFocus(); })) << st.name;
      EXPECT_EQ(st.look, defaults()) << "focus on " << st.name;
    }
    // Tab from Save reaches Close, which then looks default.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(WidgetOf(h, 2), QApplication::focusWidget());
    EXPECT_EQ("2", defaults()) << "tabbed to Close";
  };
  RunDialog(r);
}

TEST(Keys, CloseBoxGivesCancelUnlessHandled) {
  for (INT_PTR handled : {FALSE, TRUE}) {
    DialogRun r;
    r.closeResult = handled;
    r.body = [](HWND h) { TopOf(h)->close(); };
    RunDialog(r);
    EXPECT_EQ(Count(r, WM_CLOSE, 0), 1);
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED)), handled ? 0 : 1);
    EXPECT_EQ(Count(r, WM_DESTROY, 0), 1);  // closing did not end the dialog early
  }
}

TEST(Keys, MnemonicPressesTheButton) {
  DialogRun r;
  r.body = [&r](HWND h) {
    QWidget* top = TopOf(h);
    top->activateWindow();
    QApplication::setActiveWindow(top);
    QTest::keyClick(top->focusWidget() ? top->focusWidget() : top, Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return Count(r, WM_COMMAND, MAKEWPARAM(4, BN_CLICKED)) == 1; }));
    // The letter alone, with the focus on a button; the list box keeps its letters.
    QWidget* list = WidgetOf(h, 101)->parentWidget();
    QTest::keyClick(list, Qt::Key_D);
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED)), 0);
    QTest::keyClick(WidgetOf(h, 200), Qt::Key_D);
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED)), 1);
    EXPECT_EQ(IsDlgButtonChecked(h, 200), UINT(BST_UNCHECKED));
    QTest::keyClick(WidgetOf(h, 200), Qt::Key_Q);  // no such mnemonic
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED)) + Count(r, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED)), 0);
  };
  RunDialog(r);
}

// ------------------------------------------------------------------ timers

TEST(Timers, TicksByIdUntilKilled) {
  DialogRun r;
  r.body = [&r](HWND h) {
    EXPECT_NE(SetTimer(h, 1, 20, nullptr), 0u);
    EXPECT_NE(SetTimer(h, 2, 35, nullptr), 0u);
    EXPECT_NE(SetTimer(h, 3, 20, nullptr), 0u);
    EXPECT_NE(SetTimer(h, 3, 600000, nullptr), 0u);  // the same id again: replaced, not doubled
    EXPECT_TRUE(WaitFor([&] { return Count(r, WM_TIMER, 1) >= 3 && Count(r, WM_TIMER, 2) >= 2; }));
    EXPECT_TRUE(KillTimer(h, 1));
    EXPECT_FALSE(KillTimer(h, 1));
    EXPECT_FALSE(KillTimer(h, 9));
    int ones = Count(r, WM_TIMER, 1), twos = Count(r, WM_TIMER, 2);
    EXPECT_TRUE(WaitFor([&] { return Count(r, WM_TIMER, 2) >= twos + 3; }));
    EXPECT_EQ(Count(r, WM_TIMER, 1), ones);
    EXPECT_EQ(Count(r, WM_TIMER, 3), 0);
    EXPECT_EQ(Count(r, WM_TIMER, 4), 0);
  };
  RunDialog(r);
  // Timer 2 was never killed: it went with the window, and nothing ticks after.
  int after = Count(r, WM_TIMER, 2);
  QTest::qWait(100);
  EXPECT_EQ(Count(r, WM_TIMER, 2), after);
}

TEST(Timers, OneShotKilledInItsTick) {
  static int ticks;
  ticks = 0;
  auto proc = [](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      SetTimer(h, 2, 10, nullptr);
      SetTimer(h, 5, 150, nullptr);
      return TRUE;
    }
    if (m == WM_TIMER && w == 2) {
      ++ticks;
      KillTimer(h, 2);
      ShowWindow(h, SW_HIDE);
    }
    if (m == WM_TIMER && w == 5) PostQuitMessage(0);
    return FALSE;
  };
  DialogBoxParamA(kInst, "DIALOG", nullptr, proc, 0);
  EXPECT_EQ(ticks, 1);
}

// ------------------------------------------------------------------ icon, class icon, tray

TEST(Icon, LoadedFromTheEmbeddedResources) {
  HICON icon = LoadIconA(kInst, MAKEINTRESOURCE(1));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconA(kInst, MAKEINTRESOURCE(1)), icon);
  EXPECT_EQ(LoadIconA(kInst, MAKEINTRESOURCE(2)), nullptr);
  DialogRun r;
  r.body = [icon](HWND h) {
    SetClassLongA(h, GCL_HICON, static_cast<LONG>(reinterpret_cast<uintptr_t>(icon)));
    EXPECT_EQ(SetClassLongA(h, GCL_HICON, static_cast<LONG>(reinterpret_cast<uintptr_t>(icon))),
              static_cast<DWORD>(reinterpret_cast<uintptr_t>(icon)));
    QImage img = TopOf(h)->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // transparent corner
    QRgb centre = img.pixel(16, 16);
    EXPECT_EQ(qAlpha(centre), 255);
    EXPECT_GT(qRed(centre) + qGreen(centre) + qBlue(centre), 3 * 240);  // the white die
    QRgb rim = img.pixel(3, 16);                                          // the package's dark rim
    EXPECT_LT(qRed(rim) + qGreen(rim) + qBlue(rim), 3 * 80);
    QRgb pin = img.pixel(1, 8);  // a pin on the left side
    EXPECT_EQ(qAlpha(pin), 255);
  };
  RunDialog(r);
}

// At every size a panel asks for, the icon's own drawing of that size, and it
// stands out from light and from dark panels alike.
TEST(Icon, ReadsAtPanelSizesOnLightAndDark) {
  HICON icon = LoadIconA(kInst, MAKEINTRESOURCE(1));
  ASSERT_NE(icon, nullptr);
  DialogRun r;
  r.body = [icon](HWND h) {
    SetClassLongA(h, GCL_HICON, static_cast<LONG>(reinterpret_cast<uintptr_t>(icon)));
    QIcon q = TopOf(h)->windowIcon();
    auto luma = [](QRgb c) { return (2126 * qRed(c) + 7152 * qGreen(c) + 722 * qBlue(c)) / 10000; };
    for (int size : {16, 22, 24, 32}) {
      EXPECT_TRUE(q.availableSizes().contains(QSize(size, size))) << "no drawing of " << size << " px";
      QImage img = q.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_EQ(img.size(), QSize(size, size));
      EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << size;
      for (QRgb panel : {qRgb(242, 242, 242), qRgb(30, 30, 30)}) {
        // The share of the square that differs clearly from the panel.
        int seen = 0;
        for (int y = 0; y < size; y++)
          for (int x = 0; x < size; x++) {
            QRgb c = img.pixel(x, y);
            int a = qAlpha(c);
            auto over = [&](int fg, int bg) { return (fg * a + bg * (255 - a)) / 255; };
            QRgb shown = qRgb(over(qRed(c), qRed(panel)), over(qGreen(c), qGreen(panel)), over(qBlue(c), qBlue(panel)));
            seen += std::abs(luma(shown) - luma(panel)) > 50;
          }
        EXPECT_GE(seen * 100 / (size * size), 30) << size << " px on a panel of " << std::hex << panel;
      }
    }
  };
  RunDialog(r);
}

NOTIFYICONDATAA Record(HWND h, UINT id, HICON icon, const char* tip) {
  NOTIFYICONDATAA d{};
  d.cbSize = NOTIFYICONDATAA_V1_SIZE;
  d.hWnd = h;
  d.uID = id;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = WM_USER + 1;
  d.hIcon = icon;
  strncpy(d.szTip, tip, sizeof d.szTip - 1);
  return d;
}

TEST(Tray, AddAndRemoveResults) {
  EXPECT_EQ(sizeof(NOTIFYICONDATAA), NOTIFYICONDATAA_V1_SIZE);
  DialogRun r;
  r.body = [](HWND h) {
    HICON icon = LoadIconA(kInst, MAKEINTRESOURCE(1));
    NOTIFYICONDATAA one = Record(h, 1, icon, "Quorvane");
    NOTIFYICONDATAA two = Record(h, 2, nullptr, "");
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &one));  // absent
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &one));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &one));  // present
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &two));   // another id, another icon
    // Both are there, each with its tip and a picture.
    QStringList tips;
    for (QSystemTrayIcon* t : qApp->findChildren<QSystemTrayIcon*>()) {
      tips << t->toolTip();
      EXPECT_FALSE(t->icon().isNull());
    }
    tips.sort();
    EXPECT_EQ(tips, (QStringList{"", "Quorvane"}));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &one));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &one));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &one));  // back after removal
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &two));
    EXPECT_EQ(qApp->findChildren<QSystemTrayIcon*>().size(), 1);
    NOTIFYICONDATAA small = one;
    small.cbSize = 8;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &small));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));
    // No notification area here (offscreen): hiding minimises instead, and
    // the program sees the dialog hidden.
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    ShowWindow(h, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(TopOf(h)->isVisible());
    EXPECT_TRUE(TopOf(h)->isMinimized());
    // A show (the icon's press, once a tray has come) brings it back whole.
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_FALSE(TopOf(h)->isMinimized());
    EXPECT_TRUE(WaitFor([h] { return TopOf(h)->isActiveWindow(); }));
    // Minimised by the user, hidden, shown: back restored too.
    TopOf(h)->showMinimized();
    EXPECT_TRUE(IsWindowVisible(h));
    ShowWindow(h, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(h));
    ShowWindow(h, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_FALSE(TopOf(h)->isMinimized());
    ShowWindow(h, SW_HIDE);
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &one));
    ShowWindow(h, SW_SHOWNORMAL);
    ShowWindow(h, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(h));
  };
  RunDialog(r);
}

// ------------------------------------------------------------------ text

TEST(Text, WsprintfA) {
  char out[1100];
  const WCHAR face[] = {'S', 'e', 'g', 'o', 'e', ' ', 'U', 'I', 0};
  EXPECT_EQ(wsprintfA(out, "%S", face), 8);
  EXPECT_STREQ(out, "Segoe UI");
  const WCHAR accents[] = {'C', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
  wsprintfA(out, "[%S]", accents);
  EXPECT_STREQ(out, "[C\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80]");
  struct {
    int n;
    const char* want;
  } ints[] = {{-42, "-42|4294967254|ffffffd6|   -42|-0042|-42  |"}};
  for (auto& c : ints) {
    wsprintfA(out, "%d|%u|%x|%6d|%05i|%-5d|", c.n, c.n, c.n, c.n, c.n, c.n);
    EXPECT_STREQ(out, c.want);
  }
  EXPECT_EQ(wsprintfA(out, "%s=%lu %hs %.3s %c%%", "mask", 0xFFFFFFFFu, "narrow", "abcdef", 'z'),
            int(strlen("mask=4294967295 narrow abc z%")));
  EXPECT_STREQ(out, "mask=4294967295 narrow abc z%");
  EXPECT_EQ(wsprintfA(out, "%08lX", 0xBEEFu), 8);
  EXPECT_STREQ(out, "0000BEEF");
  EXPECT_EQ(wsprintfA(out, "%.3S", face), 3);
  EXPECT_STREQ(out, "Seg");
  std::string big(2000, 'x');
  EXPECT_EQ(wsprintfA(out, "%s", big.c_str()), 1023);  // the function's own limit
  InitCommonControls();
}

}  // namespace

// ------------------------------------------------------------------ message boxes

namespace {

// What a test saw of the real box while it was up, and how it answered.
struct BoxVisit {
  QvMessageBoxSeen seen{};
  std::string text, caption;
  QMessageBox* box = nullptr;
  QWidget* parent = nullptr;
  std::function<int(QMessageBox*)> answer;
  int visits = 0;
};

int Visit(const QvMessageBoxSeen* seen, void* context) {
  auto* v = static_cast<BoxVisit*>(context);
  ++v->visits;
  v->seen = *seen;
  v->text = seen->text;
  v->caption = seen->caption;
  v->box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  v->parent = v->box ? v->box->parentWidget() : nullptr;
  return v->box ? v->answer(v->box) : 0;
}

int ShowBox(BoxVisit& v, HWND owner, const char* text, const char* caption, UINT type) {
  QvAnswerMessageBoxes(Visit, &v);
  int r = MessageBoxA(owner, text, caption, type);
  QvAnswerMessageBoxes(nullptr, nullptr);
  return r;
}

}  // namespace

TEST(MessageBox, RealBoxOverItsOwnerAnsweredByItsButtons) {
  DialogRun r;
  r.body = [](HWND h) {
    BoxVisit v;
    v.answer = [](QMessageBox* box) {
      EXPECT_EQ(QMessageBox::Question, box->icon());
      EXPECT_EQ(3, box->buttons().size());
      EXPECT_EQ(box->button(QMessageBox::No), box->defaultButton());  // MB_DEFBUTTON2
      EXPECT_TRUE(box->isVisible());
      return IDNO;
    };
    EXPECT_EQ(IDNO, ShowBox(v, h, "Keep the \xc3\xa9 rules?", "Quorvane", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(1, v.visits);
    EXPECT_EQ(h, v.seen.owner);
    EXPECT_EQ("Keep the \xc3\xa9 rules?", v.text);
    EXPECT_EQ("Quorvane", v.caption);
    EXPECT_EQ((UINT)(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2), v.seen.type);
    ASSERT_NE(nullptr, v.box);
    EXPECT_EQ(TopOf(h), v.parent);
  };
  RunDialog(r);
}

TEST(MessageBox, KeysOfTheRealBox) {
  struct Case {
    const char* name;
    UINT type;
    int key;
    int expected;
  } cases[] = {
      {"Return presses OK", MB_OK | MB_ICONERROR, Qt::Key_Return, IDOK},
      {"Escape answers OK alone", MB_OK, Qt::Key_Escape, IDOK},
      {"Escape is Cancel", MB_OKCANCEL, Qt::Key_Escape, IDCANCEL},
      {"Return presses the default", MB_RETRYCANCEL | MB_DEFBUTTON2, Qt::Key_Return, IDCANCEL},
      {"Return presses the first", MB_ABORTRETRYIGNORE, Qt::Key_Return, IDABORT},
  };
  for (const Case& c : cases) {
    BoxVisit v;
    int key = c.key;
    v.answer = [key](QMessageBox* box) {
      QTest::keyClick(box, static_cast<Qt::Key>(key));
      return 0;
    };
    EXPECT_EQ(c.expected, ShowBox(v, nullptr, "text", "caption", c.type)) << c.name;
    EXPECT_EQ(1, v.visits) << c.name;
  }
  // No box for a type that has no buttons.
  BoxVisit v;
  v.answer = [](QMessageBox*) { return IDOK; };
  EXPECT_EQ(0, ShowBox(v, nullptr, "text", "caption", 0xE));
  EXPECT_EQ(0, v.visits);
}
