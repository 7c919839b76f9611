// The layer under a real Wayland compositor (run by wayland.sh inside a
// headless weston): the dialog shows, and with no tray there hiding it
// minimises it, as under X11 with no tray.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

#include <cstring>

#include "platform/linux/testing.h"
#include "platform/win.h"
#include "tests/qt/dialog_fixture.h"

namespace {

using namespace qvtest;

QWidget* Top() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QStringLiteral("QuorvaneResident")) return w;
  return nullptr;
}

bool Exposed() { return Top() && Top()->windowHandle() && Top()->windowHandle()->isExposed(); }

int AnswerOk(const QvMessageBoxSeen*, void*) { return IDOK; }

TEST(Wayland, DialogShowsAndHidingMinimisesWithNoTray) {
  bool ran = false;
  DialogRun r;
  r.body = [&ran](HWND h) {
    ran = true;
    EXPECT_EQ(QStringLiteral("wayland"), QGuiApplication::platformName());
    ASSERT_TRUE(WaitFor(Exposed, 10000)) << "the compositor never showed the dialog";
    EXPECT_TRUE(IsWindowVisible(h));

    NOTIFYICONDATAA d{};
    d.cbSize = NOTIFYICONDATAA_V1_SIZE;
    d.hWnd = h;
    d.uID = 1;
    d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    d.uCallbackMessage = WM_USER + 1;
    d.hIcon = LoadIconA(kInst, MAKEINTRESOURCE(1));
    strcpy(d.szTip, "Quorvane");
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());

    // Minimised before anyone saw it, it could never be reached here.
    ShowWindow(h, SW_HIDE);
    EXPECT_TRUE(IsWindowVisible(h)) << "the start-up hide";
    EXPECT_FALSE(Top()->isMinimized()) << "the start-up hide";
    ShowWindow(h, SW_SHOW);

    ShowWindow(h, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(Top()->isVisible()) << "hidden for good with no tray to bring it back";
    EXPECT_TRUE(Top()->isMinimized());
    ShowWindow(h, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_FALSE(Top()->isMinimized());
    EXPECT_TRUE(WaitFor(Exposed, 10000));

    // A message box shows over it, and its button answers it.
    QvAnswerMessageBoxes(AnswerOk, nullptr);
    EXPECT_EQ(IDOK, MessageBoxA(h, "text", "Quorvane", MB_OK | MB_ICONERROR));
    QvAnswerMessageBoxes(nullptr, nullptr);

    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    ShowWindow(h, SW_HIDE);
    EXPECT_FALSE(Top()->isVisible()) << "with no icon, hiding hides";
  };
  EXPECT_EQ(0, RunDialog(r));
  EXPECT_TRUE(ran);
}

}  // namespace
