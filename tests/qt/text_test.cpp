// Text in the user-interface layer: measured in a window's fonts, and
// formatted by wsprintfA.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <cstring>

#include "tests/qt/dialog_fixture.h"

namespace {

using namespace qvtest;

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
