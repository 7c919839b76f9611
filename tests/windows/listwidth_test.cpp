// The list's horizontal extent against the system's own list box (Wine's
// here): measured in the list's font, far enough for the widest entry, and
// a refill that starts at the left edge.
#include <gtest/gtest.h>

#include <string>

#include "platform/win.h"
#include "ui/listwidth.h"

namespace {

LONG Width(HWND list, HFONT font, const std::string& text) {
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  return size.cx;
}

TEST(ListWidthOnWindows, ExtentOfTheWidestEntryInTheListsFont) {
  HWND list = CreateWindowA("LISTBOX", "", WS_POPUP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_HASSTRINGS, 0, 0, 300,
                            200, NULL, NULL, GetModuleHandleA(NULL), NULL);
  ASSERT_NE(list, nullptr);
  // A font much larger than the system's, as a dialog's may be.
  HFONT big = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  ASSERT_NE(big, nullptr);
  SendMessageA(list, WM_SETFONT, (WPARAM)big, FALSE);

  const std::string wide = "C:\\Program Files\\" + std::string(120, 'w') + "\\app.exe";
  SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "C:\\short.exe");
  SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)wide.c_str());
  EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 0);
  FitListWidth(list);
  LONG inFont = Width(list, big, wide);
  LONG inSystem = Width(list, (HFONT)GetStockObject(SYSTEM_FONT), wide);
  EXPECT_GT(inFont, inSystem);
  LRESULT extent = SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0);
  EXPECT_GE(extent, inFont);
  EXPECT_LT(extent, inFont + 100);

  SendMessageA(list, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
  EXPECT_GT(GetScrollPos(list, SB_HORZ), 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)wide.c_str());
  FitListWidth(list);
  EXPECT_EQ(GetScrollPos(list, SB_HORZ), 0) << "a refill starts at the left edge";

  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  FitListWidth(list);
  EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 0) << "an empty list needs no scrolling";
  DestroyWindow(list);
  DeleteObject(big);
}

}  // namespace
