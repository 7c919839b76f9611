// The dialog's controls in-process, on Qt's offscreen platform: the list box
// and the buttons of the real dialog, through their messages and as a user
// presses them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include "tests/qt/dialog_fixture.h"

namespace {

using namespace qvtest;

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
        {"/usr/bin/zsh", 0, 0x1},     {"/USR/BIN/bash", 0, 0x2},  {"/usr/bin/Python3", 1, 0x4},
        {"/usr/bin/python3", 2, 0x8}, {"/Opt/a", 0, 0xFFFFFFFFu}, {"/usr/bin/ZZ", 5, 0x80000000u},
    };
    for (const Case& c : cases) {
      LRESULT pos = add(c.text);
      EXPECT_EQ(pos, c.pos) << c.text;
      EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_SETITEMDATA, pos, static_cast<LPARAM>(c.data)), TRUE);
    }
    const char* order[] = {"/Opt/a",           "/USR/BIN/bash", "/usr/bin/Python3",
                           "/usr/bin/python3", "/usr/bin/zsh",  "/usr/bin/ZZ"};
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
    // The search begins at the row behind "after" and goes round to the top. After 1 it starts at
    // row 2 and finds "/USR/B"; after 2 it passes rows 3 and 0 and finds row 1. WPARAM(-1) starts
    // at row 0. The bytes c3 89 and c3 a9 are the two cases of one accented letter in UTF-8, and
    // they must not match, since only ASCII letters are folded.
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
    // With no rows left, the search has to end with LB_ERR instead of going round for ever or
    // naming row 0.
    SendDlgItemMessageA(h, 101, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("/opt/a")), LB_ERR)
        << "empty list";
  };
  RunDialog(r);
}

// Typed text selects the next row it begins, ignoring the case of ASCII
// letters, and leaves the selection where it was when no row begins with it.
TEST(ListBox, TypedTextSelectsOnlyARowItBegins) {
  DialogRun r;
  r.body = [&r](HWND h) {
    // Sorted: 0 "/opt/x", 1 "/usr/bin/trayer", 2 "/usr/bin/xdotool", 3 "/usr/bin/Xvfb".
    for (const char* s : {"/usr/bin/xdotool", "/usr/bin/trayer", "/usr/bin/Xvfb", "/opt/x"})
      SendDlgItemMessageA(h, 101, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // WidgetOf returns the innermost widget at the centre of the control, which for a list is its
    // viewport. The QListWidget is the parent of that.
    auto* lw = qobject_cast<QListWidget*>(WidgetOf(h, 101)->parentWidget());
    ASSERT_NE(lw, nullptr);
    lw->setFocus();
    // However slow the machine, the letters of one case are one text.
    QApplication::setKeyboardInputInterval(60 * 60 * 1000);
    // "from" is the row selected before typing, -1 for none, and "selected" is the row after the
    // last letter. "/usr/bin/x" begins rows 2 and 3, and from row 0 the nearer one wins; a further
    // "v" leaves only row 3. In the last case "/usr/bin/trayer" still fits row 1, and the added
    // "s" fits nothing, so row 1 stays selected.
    struct Case {
      const char* name;
      int from;
      const char* typed;
      LRESULT selected;
    } cases[] = {
        {"a name inside the path", 0, "trayer", 0},
        {"a name inside the path, none selected", -1, "trayer", LB_ERR},
        {"the start of a path", 0, "/usr/bin/x", 2},
        {"other case", 0, "/USR/BIN/T", 1},
        {"one letter further", 0, "/usr/bin/xv", 3},
        {"round again", 3, "/usr/bin/xd", 2},
        {"longer than every row", 1, "/usr/bin/trayers", 1},
    };
    for (const Case& c : cases) {
      // Each case relies on its typed text starting afresh. With the long input interval, this
      // selection by the program is all that stands between the letters of two cases.
      SendDlgItemMessageA(h, 101, LB_SETCURSEL, WPARAM(c.from), 0);
      // The log runs on through all the cases, so only the growth of the count belongs to this
      // one.
      int before = Count(r, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE));
      QTest::keyClicks(lw, QString::fromLatin1(c.typed));
      LRESULT now = SendDlgItemMessageA(h, 101, LB_GETCURSEL, 0, 0);
      EXPECT_EQ(now, c.selected) << c.name;
      // A notification is demanded only when the selection ends somewhere else. More than one is
      // allowed, because the selection may move several times while the letters come in.
      if (now != (c.from < 0 ? LB_ERR : c.from)) {
        EXPECT_GT(Count(r, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE)), before) << c.name << ": the owner was not told";
      }
    }
    // The interval belongs to the whole application, so it goes back to Qt's default of 400 ms for
    // the tests that run later in this process.
    QApplication::setKeyboardInputInterval(400);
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
    EXPECT_TRUE(WaitFor([&] {
      return bar->maximum() + l->viewport()->width() >=
             l->fontMetrics().horizontalAdvance(QString::fromStdString(wide));
    }));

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
      if (m.msg == WM_COMMAND && m.wp == MAKEWPARAM(101, LBN_SELCHANGE))
        fromList = m.lp == reinterpret_cast<LPARAM>(list);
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

// A double press tells LBN_DBLCLK once, after the selection it makes.
TEST(ListBox, DoublePressNotifies) {
  DialogRun r;
  r.body = [&r](HWND h) {
    HWND list = GetDlgItem(h, 101);
    for (const char* s : {"a", "b"}) SendDlgItemMessageA(h, 101, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    auto* lw = qobject_cast<QListWidget*>(WidgetOf(h, 101)->parentWidget());
    ASSERT_NE(lw, nullptr);
    QRect item = lw->visualItemRect(lw->item(1));
    // As a user: the first press, then the second one, which Qt takes as the double.
    QTest::mouseClick(lw->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QTest::mouseDClick(lw->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    EXPECT_EQ(SendDlgItemMessageA(h, 101, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(101, LBN_DBLCLK)), 1);
    // The loop would also pass with no matching message; the count above makes sure that there is
    // one to look at.
    for (const Msg& m : r.log)
      if (m.msg == WM_COMMAND && m.wp == MAKEWPARAM(101, LBN_DBLCLK)) {
        EXPECT_EQ(m.lp, reinterpret_cast<LPARAM>(list));
      }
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
    // CentreIn maps the centre of the control from the screen into the widget, so the click lands
    // on the same spot where WidgetOf found it.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, CentreIn(box, GetDlgItem(h, 205)));
    EXPECT_EQ(IsDlgButtonChecked(h, 205), UINT(BST_CHECKED));
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(205, BN_CLICKED)), 1);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(IsDlgButtonChecked(h, 205), UINT(BST_UNCHECKED));
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(205, BN_CLICKED)), 2);
    // The program's ticks send nothing.
    EXPECT_TRUE(CheckDlgButton(h, 231, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(h, 231), UINT(BST_CHECKED));
    // The neighbour stays unticked, which shows that the id picks out a single box.
    EXPECT_EQ(IsDlgButtonChecked(h, 230), UINT(BST_UNCHECKED));
    EXPECT_TRUE(CheckDlgButton(h, 231, BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(h, 231), UINT(BST_UNCHECKED));
    EXPECT_EQ(Count(r, WM_COMMAND, MAKEWPARAM(231, BN_CLICKED)), 0);
    // No control has the id 999, so ticking it fails. Reading it has no error value of its own and
    // gives the same 0 as an unticked box.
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
    // EnableWindow returns whether the window was disabled before the call, not whether the call
    // worked. The three calls in this test therefore give FALSE, TRUE and TRUE.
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

}  // namespace
