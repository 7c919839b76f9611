// The rules window's access keys as a user presses them, in the real dialog
// manager of the layer (offscreen): Alt+C closes the window wherever the
// focus is, and Alt+H is "C&hange...", not the way out. A rule is listed, so
// that "C&hange..." is enabled and its letter counts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/win.h"
#include "rules/container.h"
#include "services/rules_file.h"
#include "tests/support/scratch.h"
#include "ui/rules_window.h"

namespace {

// The window was left open this long after the press: the key did not end it.
const int kGiveUpTicks = 250;  // of 20 ms, and more on a loaded machine
const INT_PTR kStillOpen = 99;

struct Press {
  const char* name;
  int focusId;  // 0: the focus the window gives itself
  Qt::Key key;
  INT_PTR result;  // what DialogBoxParamA returns
  bool opensChange;
} const* press;
int ticks;
bool pressed, sawChange;

INT_PTR CALLBACK Harness(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 77) {
    QWidget* top = QApplication::activeWindow();
    if (!pressed && top && top->windowTitle() == QStringLiteral("Quorvane rules")) {
      if (press->focusId) SetFocus(GetDlgItem(dlg, press->focusId));
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : top;
      QTest::keyClick(target, press->key, Qt::AltModifier);
      pressed = true;
    } else if (pressed && top && top->windowTitle() == QStringLiteral("Processors of the rule")) {
      sawChange = true;
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top, Qt::Key_Escape);
    }
    if (++ticks >= kGiveUpTicks) {
      KillTimer(dlg, 77);
      EndDialog(dlg, kStillOpen);
    }
    return TRUE;
  }
  INT_PTR r = RulesDlgProc(dlg, msg, wp, lp);
  if (msg == WM_INITDIALOG) SetTimer(dlg, 77, 20, NULL);
  return r;
}

class RulesKeys : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    if (HasFatalFailure()) return;
    while (container.GetCount() > 0) container.Del(0);
    Put("data.txt", "/usr/bin/some/program|0001\r\n");
    ASSERT_TRUE(LoadRules());
  }
  void TearDown() override {
    while (container.GetCount() > 0) container.Del(0);
    EnteredScratch::TearDown();
  }
};

TEST_F(RulesKeys, AltCClosesWhereverTheFocusIs) {
  const Press cases[] = {
      {"Alt+C at the start", 0, Qt::Key_C, 0, false},
      {"Alt+C in the filter box", IDC_FILTER, Qt::Key_C, 0, false},
      {"Alt+C on the list", IDC_RULES, Qt::Key_C, 0, false},
      {"Alt+H opens the change, and is no way out", 0, Qt::Key_H, kStillOpen, true},
  };
  for (const Press& c : cases) {
    SCOPED_TRACE(c.name);
    press = &c;
    ticks = 0;
    pressed = sawChange = false;
    EXPECT_EQ(DialogBoxParamA(NULL, "RULES", NULL, Harness, 0), c.result);
    EXPECT_TRUE(pressed) << "the window never became active";
    EXPECT_EQ(sawChange, c.opensChange);
    press = nullptr;
  }
}

}  // namespace
