// Timers in the modal loop of the real dialog, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include "tests/qt/dialog_fixture.h"

namespace {

using namespace qvtest;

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

}  // namespace
