// The tooltip control: a window of no widget of its own whose tools are
// other windows; each tool's text becomes its window's Qt tooltip.
#include <strings.h>

#include "platform/qt/layer.h"

namespace qv::layer {

LRESULT ToolTipMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  (void)w;
  const auto* tool = reinterpret_cast<const TOOLINFOA*>(lp);
  switch (msg) {
    case TTM_ADDTOOLA:
    case TTM_DELTOOLA: {
      // A tool that is a part of a window, or text asked for later, is not
      // offered: the tool must be a window, its text given.
      if (!tool || tool->cbSize < offsetof(TOOLINFOA, lParam) || !(tool->uFlags & TTF_IDISHWND)) return FALSE;
      Window* target = Find(reinterpret_cast<HWND>(tool->uId));
      if (!target || !target->widget) return FALSE;
      if (msg == TTM_DELTOOLA) {
        target->widget->setToolTip(QString());
        return TRUE;
      }
      if (tool->lpszText == reinterpret_cast<LPSTR>(-1)) return FALSE;
      target->widget->setToolTip(tool->lpszText ? Local(tool->lpszText) : QString());
      return TRUE;
    }
    case TTM_SETMAXTIPWIDTH:
      (void)wp;
      return -1;  // Qt wraps tooltips itself
  }
  return 0;
}

}  // namespace qv::layer

using namespace qv::layer;

HWND CreateWindowExA(DWORD, LPCSTR cls, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID) {
  if (!cls || IS_INTRESOURCE(cls) || strcasecmp(cls, TOOLTIPS_CLASSA) != 0) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return NULL;
  }
  if (!EnsureApp()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return NULL;
  }
  return Register(Kind::kToolTip)->handle;
}
