// The visual-style library, loaded by name where it exists; null elsewhere.
#pragma once

#include "platform/win.h"

// Signatures as the library publishes them; only the handle types differ
// (an image list is passed as an opaque pointer, a colour as its DWORD).
typedef HTHEME(WINAPI* OpenThemeDataProc)(HWND, LPCWSTR);
typedef HRESULT(WINAPI* CloseThemeDataProc)(HTHEME);
typedef HRESULT(WINAPI* DrawThemeBackgroundProc)(HTHEME, HDC, int, int, const RECT*, const RECT*);
typedef void(WINAPI* SetThemeAppPropertiesProc)(DWORD);
typedef HRESULT(WINAPI* DrawThemeTextProc)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD,
                                           const RECT*);
typedef HRESULT(WINAPI* GetThemeBackgroundContentRectProc)(HTHEME, HDC, int, int, const RECT*,
                                                           RECT*);
typedef HRESULT(WINAPI* GetThemeBackgroundExtentProc)(HTHEME, HDC, int, int, const RECT*, RECT*);
typedef HRESULT(WINAPI* DrawThemeEdgeProc)(HTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*);
typedef HRESULT(WINAPI* DrawThemeIconProc)(HTHEME, HDC, int, int, const RECT*, void*, int);
typedef HRESULT(WINAPI* GetThemeFontWProc)(HTHEME, HDC, int, int, int, LOGFONTW*);
typedef HRESULT(WINAPI* GetThemeSysFontWProc)(HTHEME, int, LOGFONTW*);
typedef HRESULT(WINAPI* GetThemeColorProc)(HTHEME, int, int, int, DWORD*);
typedef BOOL(WINAPI* IsThemeActiveProc)(void);

extern HMODULE hUxTheme;
extern OpenThemeDataProc OpenThemeData;
extern CloseThemeDataProc CloseThemeData;
extern DrawThemeBackgroundProc DrawThemeBackground;
extern SetThemeAppPropertiesProc SetThemeAppProperties;
extern DrawThemeTextProc DrawThemeText;
extern GetThemeBackgroundContentRectProc GetThemeBackgroundContentRect;
extern GetThemeBackgroundExtentProc GetThemeBackgroundExtent;
extern DrawThemeEdgeProc DrawThemeEdge;
extern DrawThemeIconProc DrawThemeIcon;
extern GetThemeFontWProc GetThemeFontW;
extern GetThemeSysFontWProc GetThemeSysFontW;
extern GetThemeColorProc GetThemeColor;
extern IsThemeActiveProc IsThemeActive;

void InitStyles();
void DoneStyles();
// 8-bit forms of the library's font answers. A missing entry point gives
// E_NOTIMPL; a failed call leaves the destination as it was.
HRESULT GetThemeFont(HTHEME theme, HDC dc, int part, int state, int prop, LOGFONTA* font);
HRESULT GetThemeSysFont(HTHEME theme, int fontId, LOGFONTA* font);
