// The layer under a real Wayland compositor (run by wayland.sh inside a
// headless weston): the dialog shows, and with no tray there hiding it
// minimises it, as under X11 with no tray.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <functional>

#include "platform/linux/testing.h"
#include "platform/win.h"

namespace {

const HINSTANCE kInst = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));

bool WaitFor(const std::function<bool()>& pred, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

QWidget* Top() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QStringLiteral("QuorvaneResident")) return w;
  return nullptr;
}

bool Exposed() { return Top() && Top()->windowHandle() && Top()->windowHandle()->isExposed(); }

std::function<void(HWND)> g_body;

INT_PTR Proc(HWND h, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) {
    QTimer::singleShot(0, [h] {
      g_body(h);
      PostQuitMessage(0);
    });
    return TRUE;
  }
  return FALSE;
}

int AnswerOk(const QvMessageBoxSeen*, void*) { return IDOK; }

TEST(Wayland, DialogShowsAndHidingMinimisesWithNoTray) {
  bool ran = false;
  g_body = [&ran](HWND h) {
    ran = true;
    EXPECT_EQ(QStringLiteral("wayland"), QGuiApplication::platformName());
    ASSERT_TRUE(WaitFor(Exposed)) << "the compositor never showed the dialog";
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

    ShowWindow(h, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(Top()->isVisible()) << "hidden for good with no tray to bring it back";
    EXPECT_TRUE(Top()->isMinimized());
    ShowWindow(h, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_FALSE(Top()->isMinimized());
    EXPECT_TRUE(WaitFor(Exposed));

    // A message box shows over it, and its button answers it.
    QvAnswerMessageBoxes(AnswerOk, nullptr);
    EXPECT_EQ(IDOK, MessageBoxA(h, "text", "Quorvane", MB_OK | MB_ICONERROR));
    QvAnswerMessageBoxes(nullptr, nullptr);

    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    ShowWindow(h, SW_HIDE);
    EXPECT_FALSE(Top()->isVisible()) << "with no icon, hiding hides";
  };
  EXPECT_EQ(0, DialogBoxParamA(kInst, "DIALOG", nullptr, Proc, 0));
  EXPECT_TRUE(ran);
}

}  // namespace
