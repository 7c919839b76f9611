// Icons from the embedded resources, the dialog's class icon and the tray
// icon, on Qt's offscreen platform (which has no tray).
#include <gtest/gtest.h>

#include <QIcon>
#include <QSystemTrayIcon>

#include <cstdlib>
#include <cstring>

#include "tests/qt/dialog_fixture.h"

namespace {

using namespace qvtest;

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
    QRgb rim = img.pixel(3, 16);                                        // the package's dark rim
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
  EXPECT_EQ(sizeof(NOTIFYICONDATAA), NOTIFYICONDATAA_V2_SIZE);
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
    auto shown = [] {
      QStringList tips;
      for (QSystemTrayIcon* t : qApp->findChildren<QSystemTrayIcon*>())
        if (t->isVisible()) tips << t->toolTip();
      return tips;
    };
    EXPECT_EQ(shown(), QStringList{""});
    // Only an add brings a removed icon back, as after a shell's restart.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &one));
    EXPECT_EQ(shown(), QStringList{""});
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &one));
    QStringList both = shown();
    both.sort();
    EXPECT_EQ(both, (QStringList{"", "Quorvane"}));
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

// A short record's tip ends at its 64 bytes, whatever lies beyond; a balloon
// with nowhere to show (offscreen has no tray) is refused, not passed over.
TEST(Tray, ShortTipAndBalloonWithNoHost) {
  DialogRun r;
  r.body = [](HWND h) {
    NOTIFYICONDATAA d = Record(h, 1, nullptr, "");
    memset(d.szTip, 'q', sizeof d.szTip);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    QList<QSystemTrayIcon*> icons = qApp->findChildren<QSystemTrayIcon*>();
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(icons[0]->toolTip(), QString(64, 'q'));
    NOTIFYICONDATAA b{};
    b.cbSize = NOTIFYICONDATAA_V2_SIZE;
    b.hWnd = h;
    b.uID = 1;
    b.uFlags = NIF_INFO;
    strcpy(b.szInfoTitle, "Quorvane");
    strcpy(b.szInfo, "Pinned 1 instance of /bin/x to CPU 0");
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &b));
    b.szInfo[0] = 0;  // taking a balloon down needs no host
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &b));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
  };
  RunDialog(r);
}

}  // namespace
