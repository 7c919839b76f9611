// Windows made at run time by class name, and the place and size of any
// window: what a dialog sized to what it shows (the machine's processors)
// asks of the system, in the system's pixels and dialog units.
#include <strings.h>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

#include "platform/qt/layer.h"

using namespace qv::layer;

namespace {

// The classes a dialog's template may name, made the same way here.
bool ControlClass(LPCSTR cls) {
  for (const char* known : {"Button", "Static", "ScrollBar"})
    if (strcasecmp(cls, known) == 0) return true;
  return false;
}

// What Qt's frame adds to a top-level window's client area (none offscreen).
QSize FrameExtra(QWidget* top) { return top->frameGeometry().size() - top->geometry().size(); }

QScrollBar* ScrollBarOf(HWND wnd, int bar) {
  Window* w = Find(wnd);
  if (!w || w->kind != Kind::kScrollBar || bar != SB_CTL) return nullptr;
  return qobject_cast<QScrollBar*>(w->widget.data());
}

}  // namespace

HWND CreateWindowExA(DWORD exStyle, LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE, LPVOID) {
  const bool tip = cls && !IS_INTRESOURCE(cls) && strcasecmp(cls, TOOLTIPS_CLASSA) == 0;
  const bool control = cls && !IS_INTRESOURCE(cls) && ControlClass(cls);
  if (!tip && !control) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return NULL;
  }
  if (!EnsureApp()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return NULL;
  }
  if (tip) return MakeToolTip(style);
  Window* owner = Find(parent);
  // A control lives in a dialog, the only windows with children here.
  if (!owner || owner->kind != Kind::kDialog || !(style & WS_CHILD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  qv::DlgItem item;
  item.cls = cls;
  item.text = name ? name : "";
  item.id = LOWORD(reinterpret_cast<uintptr_t>(menu));
  item.style = style;
  item.exstyle = exStyle;
  return AddControlAt(owner->dialog, item, QRect(x, y, std::max(width, 0), std::max(height, 0)))->handle;
}

BOOL DestroyWindow(HWND wnd) {
  Window* w = Find(wnd);
  // A dialog goes with its loop (EndDialog); a tooltip has no widget of its own.
  if (!w || w->kind == Kind::kDialog) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RemoveControl(w);
  return TRUE;
}

BOOL SetWindowPos(HWND wnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(wnd);
  if (!w || !w->widget) return FALSE;
  QWidget* q = w->widget;
  if (q->isWindow()) {
    if (!(flags & SWP_NOSIZE)) {
      QSize client = QSize(std::max(cx, 0), std::max(cy, 0)) - FrameExtra(q);
      q->setFixedSize(client.expandedTo(QSize(1, 1)));
    }
    if (!(flags & SWP_NOMOVE)) q->move(x, y);  // the frame's corner, as Windows places it
  } else {
    QRect r = q->geometry();
    if (!(flags & SWP_NOMOVE)) r.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) r.setSize(QSize(std::max(cx, 0), std::max(cy, 0)));
    q->setGeometry(r);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(wnd, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(wnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND wnd, int x, int y, int cx, int cy, BOOL) {
  return SetWindowPos(wnd, NULL, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetClientRect(HWND wnd, LPRECT rect) {
  Window* w = Find(wnd);
  if (!w || !w->widget || !rect) return FALSE;
  rect->left = rect->top = 0;
  rect->right = w->widget->width();
  rect->bottom = w->widget->height();
  return TRUE;
}

BOOL MapDialogRect(HWND dlg, LPRECT rect) {
  Window* w = Find(dlg);
  if (!w || w->kind != Kind::kDialog || !rect) return FALSE;
  const Dialog* d = w->dialog;
  auto across = [d](LONG units) { return static_cast<LONG>((static_cast<long long>(units) * d->baseX + 2) / 4); };
  auto down = [d](LONG units) { return static_cast<LONG>((static_cast<long long>(units) * d->baseY + 4) / 8); };
  rect->left = across(rect->left);
  rect->right = across(rect->right);
  rect->top = down(rect->top);
  rect->bottom = down(rect->bottom);
  return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID out, UINT) {
  if (action != SPI_GETWORKAREA || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!EnsureApp()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  auto* rect = static_cast<RECT*>(out);
  rect->left = area.left();
  rect->top = area.top();
  rect->right = area.left() + area.width();
  rect->bottom = area.top() + area.height();
  return TRUE;
}

int SetScrollInfo(HWND wnd, int bar, LPCSCROLLINFO info, BOOL) {
  QScrollBar* q = ScrollBarOf(wnd, bar);
  if (!q || !info) return 0;
  const QSignalBlocker quiet(q);  // the owner set it: no message of its own
  int low = q->minimum(), high = q->maximum() + std::max(q->pageStep() - 1, 0);
  UINT page = static_cast<UINT>(q->pageStep());
  if (info->fMask & SIF_RANGE) low = info->nMin, high = std::max(info->nMax, info->nMin);
  if (info->fMask & SIF_PAGE) page = info->nPage;
  // Windows' last place is nMax - nPage + 1, the page's top at its end.
  const int last = std::max(low, high - std::max(static_cast<int>(page), 1) + 1);
  q->setRange(low, last);
  q->setPageStep(std::max(static_cast<int>(page), 1));
  q->setSingleStep(1);
  if (info->fMask & SIF_POS) q->setValue(std::clamp(info->nPos, low, last));
  return q->value();
}

BOOL GetScrollInfo(HWND wnd, int bar, LPSCROLLINFO info) {
  QScrollBar* q = ScrollBarOf(wnd, bar);
  if (!q || !info) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = q->minimum();
    info->nMax = q->maximum() + std::max(q->pageStep() - 1, 0);
  }
  if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(q->pageStep());
  if (info->fMask & SIF_POS) info->nPos = q->value();
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = q->sliderPosition();
  return TRUE;
}
