// The visual-style library, loaded by name where it exists; null elsewhere.
#pragma once

#include "platform/win.h"

// Every entry point the program looks up, once: X(variable, exported name,
// result, parameters). The variable's type is variable##Proc. Signatures as
// the library publishes them; only the handle types differ (an image list is
// passed as an opaque pointer, a colour as its DWORD). The font answers are
// wide, so their variables carry a W; the 8-bit forms are below.
#define QV_STYLE_ENTRY_POINTS(X)                                                                                \
  X(OpenThemeData, "OpenThemeData", HTHEME, (HWND, LPCWSTR))                                                    \
  X(CloseThemeData, "CloseThemeData", HRESULT, (HTHEME))                                                        \
  X(DrawThemeBackground, "DrawThemeBackground", HRESULT, (HTHEME, HDC, int, int, const RECT*, const RECT*))     \
  X(SetThemeAppProperties, "SetThemeAppProperties", void, (DWORD))                                              \
  X(DrawThemeText, "DrawThemeText", HRESULT, (HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*))  \
  X(GetThemeBackgroundContentRect, "GetThemeBackgroundContentRect", HRESULT,                                    \
    (HTHEME, HDC, int, int, const RECT*, RECT*))                                                                \
  X(GetThemeBackgroundExtent, "GetThemeBackgroundExtent", HRESULT, (HTHEME, HDC, int, int, const RECT*, RECT*)) \
  X(DrawThemeEdge, "DrawThemeEdge", HRESULT, (HTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*))           \
  X(DrawThemeIcon, "DrawThemeIcon", HRESULT, (HTHEME, HDC, int, int, const RECT*, void*, int))                  \
  X(GetThemeFontW, "GetThemeFont", HRESULT, (HTHEME, HDC, int, int, int, LOGFONTW*))                            \
  X(GetThemeSysFontW, "GetThemeSysFont", HRESULT, (HTHEME, int, LOGFONTW*))                                     \
  X(GetThemeColor, "GetThemeColor", HRESULT, (HTHEME, int, int, int, DWORD*))                                   \
  X(IsThemeActive, "IsThemeActive", BOOL, (void))

#define QV_STYLE_DECLARE(variable, name, result, params) \
  typedef result(WINAPI* variable##Proc) params;         \
  extern variable##Proc variable;
QV_STYLE_ENTRY_POINTS(QV_STYLE_DECLARE)
#undef QV_STYLE_DECLARE

extern HMODULE hUxTheme;

void InitStyles();
void DoneStyles();
// 8-bit forms of the library's font answers. A missing entry point gives
// E_NOTIMPL; a failed call leaves the destination as it was.
HRESULT GetThemeFont(HTHEME theme, HDC dc, int part, int state, int prop, LOGFONTA* font);
HRESULT GetThemeSysFont(HTHEME theme, int fontId, LOGFONTA* font);
