// What the in-process tests of the user-interface layer share: one run of the
// real dialog from the embedded template on Qt's offscreen platform, with the
// messages its procedure saw, and ways to find its widgets as a user would.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"

namespace qvtest {

inline const HINSTANCE kInst = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));

struct Msg {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// One run of the dialog: body runs inside the modal loop, then the quit
// message ends it.
struct DialogRun {
  std::vector<Msg> log;
  std::function<void(HWND)> body;
  INT_PTR initResult = TRUE;
  INT_PTR closeResult = FALSE;
  HWND dialog = nullptr;
  bool quitFromBody = true;
  WPARAM quitOnTimer = 0;  // a timer whose tick posts the quit message
};
inline DialogRun* g_run = nullptr;

inline INT_PTR TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  DialogRun* r = g_run;
  r->log.push_back({m, w, l});
  if (m == WM_INITDIALOG) {
    r->dialog = h;
    QTimer::singleShot(0, [r, h] {
      if (r->body) r->body(h);
      if (r->quitFromBody) PostQuitMessage(0);
    });
    return r->initResult;
  }
  if (m == WM_CLOSE) return r->closeResult;
  if (m == WM_TIMER && w == r->quitOnTimer) PostQuitMessage(0);
  return FALSE;
}

inline INT_PTR RunDialog(DialogRun& r) {
  g_run = &r;
  INT_PTR result = DialogBoxParamA(kInst, "DIALOG", nullptr, TestProc, 0);
  g_run = nullptr;
  return result;
}

// Processes events until pred holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& pred, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(5);
  }
  return true;
}

inline QWidget* TopOf(HWND) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QStringLiteral("QuorvaneResident") && !w->isHidden()) return w;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QStringLiteral("QuorvaneResident")) return w;
  return nullptr;
}

inline QRect RectOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The widget found at the centre of a control's rectangle, as a user would.
inline QWidget* WidgetOf(HWND dlg, int id) {
  QWidget* top = TopOf(dlg);
  QRect r = RectOf(GetDlgItem(dlg, id));
  QWidget* w = top ? top->childAt(top->mapFromGlobal(r.center())) : nullptr;
  return w;
}

inline QPoint CentreIn(QWidget* w, HWND ctl) { return w->mapFromGlobal(RectOf(ctl).center()); }

inline int Count(const DialogRun& r, UINT msg, WPARAM wp) {
  int n = 0;
  for (const Msg& m : r.log) n += m.msg == msg && m.wp == wp;
  return n;
}

inline std::string TextOf(HWND h) {
  char buf[300];
  int n = GetWindowTextA(h, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace qvtest
