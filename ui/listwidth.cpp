#include "ui/listwidth.h"

#include <vector>

void FitListWidth(HWND list) {
  HDC dc = GetDC(list);
  if (!dc) return;
  // The list's own font; a new context holds the system's.
  HFONT font = (HFONT)SendMessageA(list, WM_GETFONT, 0, 0);
  HGDIOBJ old = font ? SelectObject(dc, font) : NULL;
  LONG widest = 0;
  std::vector<char> text;
  int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    LRESULT len = SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0);
    if (len < 0) continue;
    text.assign((size_t)len + 1, 0);
    if (SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text.data()) < 0) continue;
    SIZE size;
    if (GetTextExtentPoint32A(dc, text.data(), (int)len, &size) && size.cx > widest) widest = size.cx;
  }
  // Room for the margins that the list draws on either side of an entry.
  SIZE margin;
  if (widest > 0 && GetTextExtentPoint32A(dc, "  ", 2, &margin)) widest += margin.cx;
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
  SendMessageA(list, LB_SETHORIZONTALEXTENT, (WPARAM)widest, 0);
  // The system's list keeps its sideways position across a refill.
  SendMessageA(list, WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
}
