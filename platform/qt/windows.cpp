// The registry of windows by handle, and what the program asks of a window
// whatever its kind.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>

#include <algorithm>
#include <cstring>

#include "platform/qt/layer.h"

namespace qv::layer {

State& S() {
  static State* s = new State;  // lives to the end of the process, past static destructors
  return *s;
}

Window* Find(HWND h) {
  std::lock_guard<std::mutex> g(S().lock);
  auto it = S().windows.find(reinterpret_cast<uintptr_t>(h));
  return it == S().windows.end() ? nullptr : it->second.get();
}

Window* Register(Kind kind) {
  std::lock_guard<std::mutex> g(S().lock);
  auto w = std::make_unique<Window>();
  w->handle = reinterpret_cast<HWND>(S().nextHandle);
  S().nextHandle += 4;
  w->kind = kind;
  Window* raw = w.get();
  S().windows[reinterpret_cast<uintptr_t>(raw->handle)] = std::move(w);
  return raw;
}

void Unregister(Window* w) {
  std::lock_guard<std::mutex> g(S().lock);
  S().windows.erase(reinterpret_cast<uintptr_t>(w->handle));
}

}  // namespace qv::layer

using namespace qv::layer;

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp) {
  if (!proc) return FALSE;
  std::vector<HWND> tops;
  {
    std::lock_guard<std::mutex> g(S().lock);
    for (auto& entry : S().windows)
      if (entry.second->kind == Kind::kDialog) tops.push_back(entry.second->handle);
  }
  for (HWND h : tops)
    if (Find(h) && !proc(h, lp)) break;  // a callback may destroy the next one
  return TRUE;
}

BOOL SetForegroundWindow(HWND wnd) {
  Window* w = Find(wnd);
  if (!w || !w->widget || !w->widget->isWindow()) return FALSE;
  w->widget->raise();
  w->widget->activateWindow();
  return TRUE;
}

BOOL AllowSetForegroundWindow(DWORD) { return TRUE; }

HWND SetFocus(HWND wnd) {
  QWidget* had = QApplication::focusWidget();
  HWND previous = nullptr;
  {
    std::lock_guard<std::mutex> g(S().lock);
    for (auto& entry : S().windows)
      if (had && entry.second->widget == had) previous = entry.second->handle;
  }
  Window* w = Find(wnd);
  if (!w || !w->widget) return nullptr;
  w->widget->setFocus(Qt::OtherFocusReason);
  return previous;
}

BOOL EnableWindow(HWND wnd, BOOL enable) {
  Window* w = Find(wnd);
  if (!w || !w->widget) return FALSE;
  BOOL wasDisabled = w->disabled;
  w->disabled = !enable;
  w->widget->setEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND wnd) {
  Window* w = Find(wnd);
  return w && w->widget && !w->disabled && w->widget->isEnabled();
}

BOOL ShowWindow(HWND wnd, int cmd) {
  Window* w = Find(wnd);
  if (!w || !w->widget) return FALSE;
  QWidget* q = w->widget;
  BOOL wasVisible = IsWindowVisible(wnd);
  bool stoodInForHide = w->minimisedForHide;
  w->minimisedForHide = false;
  bool acted = w->acted;
  if (cmd != SW_HIDE) w->acted = true;
  switch (cmd) {
    case SW_HIDE:
      // With no notification area the icon cannot bring the window back.
      if (w->kind == Kind::kDialog && HidingMinimises(wnd)) {
        // Where nothing may bring back a minimised window, one that nobody
        // has seen yet stays up: minimised, it could never be reached.
        if (!RestoresMinimised() && !acted) break;
        q->showMinimized();
        w->minimisedForHide = true;
      } else {
        q->hide();
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      q->showMinimized();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      q->showNormal();
      if (q->isWindow()) q->raise(), q->activateWindow();
      break;
    default:
      // A show brings back a minimised window: one that stood in for a hide
      // (the tray may have come since), or one that the user minimised and
      // then hid through the icon, which would otherwise come back as a
      // taskbar entry alone.
      if (q->isWindow() && (stoodInForHide || q->isMinimized())) {
        if (!RestoresMinimised()) q->hide();  // shown anew, as a window never minimised
        q->showNormal();
      } else q->show();
      if (q->isWindow()) q->raise(), q->activateWindow();
      break;
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND wnd) {
  Window* w = Find(wnd);
  if (!w || !w->widget || !w->widget->isVisible()) return FALSE;
  // Minimised in place of a hide, it is hidden as far as the program knows,
  // until the user brings it back from the taskbar.
  return !(w->minimisedForHide && w->widget->isMinimized());
}

int GetWindowTextA(HWND wnd, LPSTR buf, int max) {
  Window* w = Find(wnd);
  if (!buf || max <= 0) return 0;
  std::string text = w ? w->text : "";
  // An edit box's text is what was typed there.
  if (w && w->kind == Kind::kEdit && w->widget)
    text = static_cast<QLineEdit*>(w->widget.data())->text().toLocal8Bit().toStdString();
  size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
  memcpy(buf, text.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
}

BOOL SetWindowTextA(HWND wnd, LPCSTR text) {
  Window* w = Find(wnd);
  if (!w) return FALSE;
  w->text = text ? text : "";
  QString shown = QString::fromLocal8Bit(w->text.c_str());
  if (!w->widget) return TRUE;
  if (w->kind == Kind::kEdit) static_cast<QLineEdit*>(w->widget.data())->setText(shown);
  else if (auto* label = qobject_cast<QLabel*>(w->widget.data())) label->setText(shown);
  else if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) button->setText(shown);
  else if (w->kind == Kind::kDialog) w->widget->setWindowTitle(shown);
  return TRUE;
}

BOOL GetWindowRect(HWND wnd, LPRECT rect) {
  Window* w = Find(wnd);
  if (!w || !w->widget || !rect) return FALSE;
  QWidget* q = w->widget;
  QRect r = q->isWindow() ? q->frameGeometry() : QRect(q->mapToGlobal(QPoint(0, 0)), q->size());
  rect->left = r.left();
  rect->top = r.top();
  rect->right = r.left() + r.width();
  rect->bottom = r.top() + r.height();
  return TRUE;
}

ULONG_PTR SetClassLongPtrA(HWND wnd, int index, LONG_PTR value) {
  Window* w = Find(wnd);
  if (!w || w->kind != Kind::kDialog || index != GCLP_HICON) return 0;
  ULONG_PTR previous = reinterpret_cast<ULONG_PTR>(S().classIcon);
  S().classIcon = reinterpret_cast<HICON>(value);
  // All dialogs share the one class, and so its icon.
  QIcon icon = IconOf(S().classIcon);
  std::vector<QWidget*> tops;
  {
    std::lock_guard<std::mutex> g(S().lock);
    for (auto& entry : S().windows)
      if (entry.second->kind == Kind::kDialog && entry.second->widget) tops.push_back(entry.second->widget);
  }
  for (QWidget* top : tops) top->setWindowIcon(icon);
  return previous;
}

DWORD SetClassLongA(HWND wnd, int index, LONG value) {
  return static_cast<DWORD>(SetClassLongPtrA(wnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
}
