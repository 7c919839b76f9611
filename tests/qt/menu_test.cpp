// The layer's pop-up menus (offscreen): an item whose mark was set either
// way is a check item, as a menu drawn by a panel needs to know.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

#include "tests/qt/dialog_fixture.h"

namespace {

using qvtest::DialogRun;

TEST(Menu, CheckMenuItemAnswersWithTheMarkBefore) {
  HMENU m = CreatePopupMenu();
  ASSERT_NE(m, nullptr);
  AppendMenuA(m, MF_STRING, 10, "&Open");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING | MF_CHECKED, 11, "&Marked");
  const struct {
    const char* name;
    UINT item, check;
    DWORD before;
  } cases[] = {
      {"unmarked, marked by command", 10, MF_BYCOMMAND | MF_CHECKED, MF_UNCHECKED},
      {"marked, cleared by command", 10, MF_BYCOMMAND | MF_UNCHECKED, MF_CHECKED},
      {"marked at the start, by position", 2, MF_BYPOSITION | MF_UNCHECKED, MF_CHECKED},
      {"no such command", 12, MF_BYCOMMAND | MF_CHECKED, static_cast<DWORD>(-1)},
      {"the separator has no command", 0, MF_BYCOMMAND | MF_CHECKED, static_cast<DWORD>(-1)},
      {"past the last position", 3, MF_BYPOSITION | MF_CHECKED, static_cast<DWORD>(-1)},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckMenuItem(m, c.item, c.check), c.before) << c.name;
  EXPECT_EQ(CheckMenuItem(reinterpret_cast<HMENU>(static_cast<uintptr_t>(0x7)), 10, MF_CHECKED),
            static_cast<DWORD>(-1));
  DestroyMenu(m);
}

struct Shown {
  std::string text;
  bool checkable, checked;
};

TEST(Menu, AnUnmarkedCheckItemIsShownCheckable) {
  std::vector<Shown> shown;
  DialogRun r;
  r.body = [&](HWND h) {
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 10, "&Open");
    AppendMenuA(m, MF_STRING, 11, "Start at &login");
    CheckMenuItem(m, 11, MF_BYCOMMAND | MF_UNCHECKED);
    AppendMenuA(m, MF_STRING, 12, "&Other");
    CheckMenuItem(m, 12, MF_BYCOMMAND | MF_CHECKED);
    std::function<void()> look = [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) {
        QTimer::singleShot(10, look);
        return;
      }
      for (QAction* a : menu->actions()) shown.push_back({a->text().toStdString(), a->isCheckable(), a->isChecked()});
      menu->close();
    };
    QTimer::singleShot(0, look);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, h, nullptr), 0);
    DestroyMenu(m);
  };
  qvtest::RunDialog(r);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_FALSE(shown[0].checkable) << shown[0].text;
  EXPECT_TRUE(shown[1].checkable && !shown[1].checked) << shown[1].text;
  EXPECT_TRUE(shown[2].checkable && shown[2].checked) << shown[2].text;
}

}  // namespace
