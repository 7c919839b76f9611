#include "ui/styles.h"

#include <string.h>

HMODULE hUxTheme;
OpenThemeDataProc OpenThemeData;
CloseThemeDataProc CloseThemeData;
DrawThemeBackgroundProc DrawThemeBackground;
SetThemeAppPropertiesProc SetThemeAppProperties;
DrawThemeTextProc DrawThemeText;
GetThemeBackgroundContentRectProc GetThemeBackgroundContentRect;
GetThemeBackgroundExtentProc GetThemeBackgroundExtent;
DrawThemeEdgeProc DrawThemeEdge;
DrawThemeIconProc DrawThemeIcon;
GetThemeFontWProc GetThemeFontW;
GetThemeSysFontWProc GetThemeSysFontW;
GetThemeColorProc GetThemeColor;
IsThemeActiveProc IsThemeActive;

namespace {

// Through the generic function type, so the compiler does not take the
// change of signature for a mistake.
template <typename T>
void Lookup(T& slot, const char* name) {
  FARPROC p = GetProcAddress(hUxTheme, name);
  slot = reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(p));
}

void Narrow(const LOGFONTW& w, LOGFONTA* out) {
  LOGFONTA a;
  memset(&a, 0, sizeof a);
  a.lfHeight = w.lfHeight;
  a.lfWidth = w.lfWidth;
  a.lfEscapement = w.lfEscapement;
  a.lfOrientation = w.lfOrientation;
  a.lfWeight = w.lfWeight;
  a.lfItalic = w.lfItalic;
  a.lfUnderline = w.lfUnderline;
  a.lfStrikeOut = w.lfStrikeOut;
  a.lfCharSet = w.lfCharSet;
  a.lfOutPrecision = w.lfOutPrecision;
  a.lfClipPrecision = w.lfClipPrecision;
  a.lfQuality = w.lfQuality;
  a.lfPitchAndFamily = w.lfPitchAndFamily;
  // The library may fill all 32 characters without a NUL.
  WCHAR face[LF_FACESIZE + 1];
  memcpy(face, w.lfFaceName, sizeof w.lfFaceName);
  face[LF_FACESIZE] = 0;
  // wsprintfA writes at most 1024 characters and a NUL.
  char wide[1025];
  wide[0] = 0;
  wsprintfA(wide, "%S", face);
  lstrcpynA(a.lfFaceName, wide, LF_FACESIZE);
  memcpy(out, &a, sizeof a);
}

}  // namespace

void InitStyles() {
  if (hUxTheme) return;
  hUxTheme = LoadLibraryA("uxtheme.dll");
  if (!hUxTheme) return;
  Lookup(OpenThemeData, "OpenThemeData");
  Lookup(CloseThemeData, "CloseThemeData");
  Lookup(DrawThemeBackground, "DrawThemeBackground");
  Lookup(SetThemeAppProperties, "SetThemeAppProperties");
  Lookup(DrawThemeText, "DrawThemeText");
  Lookup(GetThemeBackgroundContentRect, "GetThemeBackgroundContentRect");
  Lookup(GetThemeBackgroundExtent, "GetThemeBackgroundExtent");
  Lookup(DrawThemeEdge, "DrawThemeEdge");
  Lookup(DrawThemeIcon, "DrawThemeIcon");
  Lookup(GetThemeFontW, "GetThemeFont");
  Lookup(GetThemeSysFontW, "GetThemeSysFont");
  Lookup(GetThemeColor, "GetThemeColor");
  Lookup(IsThemeActive, "IsThemeActive");
}

void DoneStyles() {
  if (!hUxTheme) return;
  FreeLibrary(hUxTheme);
  // Nothing may reach into the released library, and a later InitStyles
  // loads it afresh.
  hUxTheme = nullptr;
  OpenThemeData = nullptr;
  CloseThemeData = nullptr;
  DrawThemeBackground = nullptr;
  SetThemeAppProperties = nullptr;
  DrawThemeText = nullptr;
  GetThemeBackgroundContentRect = nullptr;
  GetThemeBackgroundExtent = nullptr;
  DrawThemeEdge = nullptr;
  DrawThemeIcon = nullptr;
  GetThemeFontW = nullptr;
  GetThemeSysFontW = nullptr;
  GetThemeColor = nullptr;
  IsThemeActive = nullptr;
}

HRESULT GetThemeFont(HTHEME theme, HDC dc, int part, int state, int prop, LOGFONTA* font) {
  if (!GetThemeFontW) return E_NOTIMPL;
  LOGFONTW w;
  memset(&w, 0, sizeof w);
  HRESULT hr = GetThemeFontW(theme, dc, part, state, prop, &w);
  if (SUCCEEDED(hr)) Narrow(w, font);
  return hr;
}

HRESULT GetThemeSysFont(HTHEME theme, int fontId, LOGFONTA* font) {
  if (!GetThemeSysFontW) return E_NOTIMPL;
  LOGFONTW w;
  memset(&w, 0, sizeof w);
  HRESULT hr = GetThemeSysFontW(theme, fontId, &w);
  if (SUCCEEDED(hr)) Narrow(w, font);
  return hr;
}
