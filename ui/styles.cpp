#include "ui/styles.h"

#include <string.h>

HMODULE hUxTheme;
#define QV_STYLE_DEFINE(variable, name, result, params) variable##Proc variable;
QV_STYLE_ENTRY_POINTS(QV_STYLE_DEFINE)
#undef QV_STYLE_DEFINE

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
#define QV_STYLE_LOOKUP(variable, name, result, params) Lookup(variable, name);
  QV_STYLE_ENTRY_POINTS(QV_STYLE_LOOKUP)
#undef QV_STYLE_LOOKUP
}

void DoneStyles() {
  if (!hUxTheme) return;
  FreeLibrary(hUxTheme);
  // Nothing may reach into the released library, and a later InitStyles
  // loads it afresh.
  hUxTheme = nullptr;
#define QV_STYLE_FORGET(variable, name, result, params) variable = nullptr;
  QV_STYLE_ENTRY_POINTS(QV_STYLE_FORGET)
#undef QV_STYLE_FORGET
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
