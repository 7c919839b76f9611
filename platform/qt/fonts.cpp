// Fonts by handle and the device contexts that measure text with them.
#include <QApplication>
#include <QFontMetrics>

#include "platform/qt/layer.h"

namespace qv::layer {
namespace {

const uintptr_t kFontBase = 0x30000;

const QFont* FontOf(HGDIOBJ h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v < kFontBase || (v - kFontBase) % 4 || (v - kFontBase) / 4 >= S().fonts.size()) return nullptr;
  return &S().fonts[(v - kFontBase) / 4];
}

}  // namespace

// One handle for each distinct font that the program has asked about.
HFONT FontHandle(const QFont& font) {
  auto& fonts = S().fonts;
  size_t i = 0;
  while (i < fonts.size() && !(fonts[i] == font)) ++i;
  if (i == fonts.size()) fonts.push_back(font);
  return reinterpret_cast<HFONT>(kFontBase + 4 * i);
}

}  // namespace qv::layer

using namespace qv::layer;

HDC GetDC(HWND wnd) {
  if (wnd && !Find(wnd)) return nullptr;
  if (!EnsureApp()) return nullptr;
  uintptr_t h = S().nextDc;
  S().nextDc += 4;
  // A new context has the system's font, whatever the window's font is.
  S().dcs[h] = FontHandle(QApplication::font());
  return reinterpret_cast<HDC>(h);
}

int ReleaseDC(HWND, HDC dc) { return S().dcs.erase(reinterpret_cast<uintptr_t>(dc)) ? 1 : 0; }

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto it = S().dcs.find(reinterpret_cast<uintptr_t>(dc));
  if (it == S().dcs.end() || !FontOf(object)) return nullptr;
  HFONT previous = it->second;
  it->second = static_cast<HFONT>(object);
  return previous;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  auto it = S().dcs.find(reinterpret_cast<uintptr_t>(dc));
  if (it == S().dcs.end() || !size || count < 0 || (count > 0 && !text)) return FALSE;
  QFontMetrics fm(*FontOf(it->second));
  size->cx = fm.horizontalAdvance(QString::fromLocal8Bit(text, count));
  size->cy = fm.height();
  return TRUE;
}
