// The user-interface layer in-process, on Qt's offscreen platform: the real
// dialog built from the embedded template, its life and the dialog
// manager's keys, driven by simulated input and by the messages the program
// sends.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include <cstdio>

#include "platform/qt/rcfile.h"
#include "tests/qt/dialog_fixture.h"

namespace {

using namespace qvtest;

// One control as the resource script has to describe it. Position and size are in dialog units,
// and the class is in lower case because the tests compare it after Lower.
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
               cv | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS, 11, 20,
               383, 103});
  e.push_back({65535, "button", "Affinity", cv | WS_GROUP | BS_GROUPBOX, 6, 125, 190, 111});
  for (int i = 0; i < 32; ++i) {
    int x = (int[]){11, 59, 107, 155}[i / 8];
    int w = i <= 3 ? 34 : i <= 7 ? 35 : 39;
    e.push_back({200 + i, "button", "CPU " + std::to_string(i), cv | WS_TABSTOP | BS_AUTOCHECKBOX, x,
                 142 + 11 * (i % 8), w, 12});
  }
  DWORD push = cv | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER;
  e.push_back({1, "button", "&Save", cv | WS_TABSTOP | BS_DEFPUSHBUTTON | BS_CENTER, 350, 129, 50, 14});
  e.push_back({2, "button", "&Close", push, 350, 147, 50, 14});
  e.push_back({3, "button", "&Exit", push, 350, 222, 50, 14});
  e.push_back({4, "button", "&Update", push, 202, 129, 48, 14});
  e.push_back({5, "button", "&Default", push, 202, 147, 48, 14});
  // After the 40 the boxes' dialog was made with: the way to every processor,
  // and the selection's processors above the boxes'.
  e.push_back({6, "button", "&Processors...", push, 202, 165, 56, 14});
  e.push_back({7, "static", "", cv | SS_LEFT | SS_NOPREFIX, 202, 183, 144, 50});
  return e;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be,
  // hence the step through unsigned char.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ReadSourceScript() {
  FILE* f = fopen(QV_RC_FILE, "rb");
  std::string s;
  // A script that cannot be opened gives an empty string, in which there is no template to find.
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
  ASSERT_EQ(t.items.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i + 1));
    const qv::DlgItem& c = t.items[i];
    EXPECT_EQ(c.id, want[i].id);
    EXPECT_EQ(Lower(c.cls), want[i].cls);
    EXPECT_EQ(c.text, want[i].text);
    EXPECT_EQ(c.style, want[i].style);
    EXPECT_EQ((std::vector<int>{c.x, c.y, c.cx, c.cy}),
              (std::vector<int>{want[i].x, want[i].y, want[i].cx, want[i].cy}));
  }
  EXPECT_EQ(qv::FindIconFile(ReadSourceScript(), "1"), "quorvane.ico");
}

TEST(Template, ReaderSkipsWhatItDoesNotNeed) {
  // The wanted dialog sits behind entries that the reader has to step over: another dialog, a
  // string table and a version block with nested BEGIN and END pairs. Its own name is the quoted
  // word DIALOG, the same as the keyword, and it uses braces where the others use BEGIN and END.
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
  // Asked for in lower case while the script has capitals, so resource names must match without
  // regard to case.
  ASSERT_TRUE(qv::ReadDialogTemplate(script, "dialog", &t, &err)) << err;
  EXPECT_EQ(t.caption, "A \"quoted\" caption");
  EXPECT_EQ(t.style, DWORD(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION));  // the default, with the caption
  ASSERT_EQ(t.items.size(), 2u);
  // The script says -1, and the reader keeps it as a 16-bit id.
  EXPECT_EQ(t.items[0].id, 65535);
  EXPECT_EQ(t.items[0].style, DWORD(WS_CHILD));  // NOT takes WS_VISIBLE away
  // The script line gives only WS_DISABLED. The other three come with the PUSHBUTTON keyword.
  EXPECT_EQ(t.items[1].style, DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED));
  EXPECT_EQ(t.items[1].text, "&Go");
  // Icon 2 stands first in the script, so taking the first icon found would give the wrong file.
  EXPECT_EQ(qv::FindIconFile(script, "1"), "one.ico");
  EXPECT_EQ(qv::FindIconFile(script, "3"), "");

  // A failed read has to name the cause in err: the missing dialog here, the unknown style below.
  // The last script breaks off after a malformed control and has no END.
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
    // 38 stops take the focus: the list, 32 boxes and five buttons. The group boxes are passed
    // over.
    for (int i = 0; i < 38; ++i) {
      // The window's own focusWidget gives its focus child even while the window is not active,
      // which QApplication's would not.
      QWidget* f = top->focusWidget();
      ASSERT_NE(f, nullptr);
      int id = 0;
      // For the list the focus is on the QListWidget, while WidgetOf finds its viewport, hence the
      // look at the parent too. An id of 0 in the result means that no control matched.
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
  // FALSE from WM_INITDIALOG says that the procedure has dealt with the focus itself. TestProc
  // sets none, so there must be none.
  r.body = [](HWND h) { EXPECT_EQ(TopOf(h)->focusWidget(), nullptr); };
  RunDialog(r);
}

// ------------------------------------------------------------------ lifecycle

TEST(Dialog, QuitEndsTheLoopThenDestroyFollows) {
  DialogRun r;
  r.quitFromBody = false;
  r.body = [](HWND h) {
    EXPECT_TRUE(IsWindowVisible(h));  // shown by the dialog manager
    // One message goes before the quit and one after it. Both must reach the procedure, because
    // the quit waits until the queue is empty.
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
  // WM_DESTROY comes from taking the window down after the loop has ended, so it has to be the
  // last message and come once.
  EXPECT_EQ(r.log.back().msg, UINT(WM_DESTROY));
  EXPECT_EQ(Count(r, WM_DESTROY, 0), 1);
  // The window is gone with its controls.
  EXPECT_FALSE(IsWindowVisible(r.dialog));
  // The handle is stale by now. The calls must treat it as unknown and return null or 0.
  EXPECT_EQ(GetDlgItem(r.dialog, 101), nullptr);
  EXPECT_EQ(SendDlgItemMessageA(r.dialog, 101, LB_GETCOUNT, 0, 0), 0);
}

TEST(Dialog, SecondQuitFromDestroyDoesNotEndTheNextDialog) {
  // As the program does: WM_DESTROY sent by itself posts the quit, and the
  // final destruction posts another one.
  static int destroys;
  // The lambda below has to convert to a plain dialog procedure, so it cannot capture a local, and
  // the counter is static. It is set here so that a repeated run starts from 0 too.
  destroys = 0;
  auto proc = [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      // This only sends the message and destroys nothing. The procedure posts the first quit, the
      // loop ends, and the real destruction sends WM_DESTROY again, which makes two. The second
      // quit then comes when no loop is left to take it.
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
  // A leftover quit would end this dialog before the 100 ms are over, and the tick counted below
  // would be missing.
  r.quitOnTimer = 9;
  r.body = [](HWND h) { SetTimer(h, 9, 100, nullptr); };
  RunDialog(r);
  EXPECT_EQ(Count(r, WM_TIMER, 9), 1);
}

TEST(Dialog, MissingTemplateFailsAtOnce) {
  // TestProc uses g_run, which is null outside RunDialog, so the call must fail before it ever
  // reaches the procedure. The result is -1, which tells it from a dialog that ended with 0.
  EXPECT_EQ(DialogBoxParamA(kInst, "NOSUCH", nullptr, TestProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(kInst, MAKEINTRESOURCE(77), nullptr, TestProc, 0), -1);
}

TEST(Dialog, ShowAndHide) {
  DialogRun r;
  r.body = [](HWND h) {
    EXPECT_TRUE(IsWindowVisible(h));
    // ShowWindow returns whether the window was visible before, so hiding gives TRUE here and
    // showing it again gives FALSE.
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));  // it was visible
    EXPECT_FALSE(IsWindowVisible(h));
    // A control counts as visible only while its dialog is, though its own state has not changed.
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
  // On a push button, Enter presses that button; on the list or a check box, it presses the
  // default one, command 1. Escape gives command 2 wherever the focus is.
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
    // Each case gets a new dialog and an empty log, so the counts below belong to one key.
    DialogRun r;
    r.body = [&](HWND h) {
      QWidget* target = WidgetOf(h, c.focusId);
      ASSERT_NE(target, nullptr);
      if (c.focusId == 101) target = target->parentWidget();
      QTest::keyClick(target, c.key, c.mods);
    };
    RunDialog(r);
    EXPECT_EQ(Count(r, c.wantMsg, c.wantWp), 1);
    // The total must be one as well, so a key may not press both the focused button and the
    // default one. For Alt+F4 the single command is the one that WM_CLOSE turns into.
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
        {"Update", 4, "4"}, {"Close", 2, "2"},      {"a box", 205, "1"},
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
    // TestProc returns this for WM_CLOSE. FALSE leaves the message to the dialog manager, which
    // turns it into command 2; TRUE means handled, and no command follows.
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
    // Waits for the command, as the key may take effect only when later events are handled.
    EXPECT_TRUE(WaitFor([&] { return Count(r, WM_COMMAND, MAKEWPARAM(4, BN_CLICKED)) == 1; }));
    // The letter alone, with the focus on a button; the list box keeps its letters.
    QWidget* list = WidgetOf(h, 101)->parentWidget();
    // D is the mnemonic of Default. In the list it has to remain a typed letter, while on a check
    // box the same key presses the button and leaves the box unticked.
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

}  // namespace

// ---- EndDialog ---------------------------------------------------------------

TEST(Dialog, EndDialogEndsItsOwnLoopWithItsResult) {
  // Static because the body and the procedures in it capture nothing, yet the values are checked
  // after RunDialog has returned.
  static INT_PTR inner, early;
  static bool outerShown;
  DialogRun r;
  r.body = [](HWND outer) {
    auto proc = [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
      // The timer fires once the inner loop is running, so this ends a dialog that is already up.
      // The second procedure covers the other case and calls EndDialog while the dialog is still
      // being made.
      if (m == WM_INITDIALOG) QTimer::singleShot(0, [h] { EndDialog(h, 42); });
      return m == WM_INITDIALOG;
    };
    inner = DialogBoxParamA(kInst, "RULES", nullptr, proc, 0);
    // Read after the inner dialog has ended, to show that EndDialog closed only the dialog it was
    // given.
    outerShown = IsWindowVisible(outer) != FALSE;
    // Ended while it is made: never shown, and the result still comes back.
    auto endsAtOnce = [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG) EndDialog(h, 7);
      return m == WM_INITDIALOG;
    };
    early = DialogBoxParamA(kInst, "RULES", nullptr, endsAtOnce, 0);
  };
  RunDialog(r);
  EXPECT_EQ(inner, 42);
  EXPECT_TRUE(outerShown) << "the outer dialog goes on";
  EXPECT_EQ(early, 7);
  // r still holds the handle of the destroyed outer dialog, and EndDialog has to refuse it.
  EXPECT_FALSE(EndDialog(r.dialog, 0)) << "no such dialog any more";
}
