// The message queue and its pump: sent messages reach the dialog manager or
// the control at once, posted ones wait their turn. PostMessageA and
// PostQuitMessage may be called from any thread.
#include <QCoreApplication>
#include <QEvent>

#include <deque>

#include "platform/qt/layer.h"
#include "platform/qt/processes.h"

namespace qv::layer {
namespace {

struct Posted {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// Posted messages wait in the layer's own queue, the pump dispatches them in
// order, and the quit message is taken only once the queue is empty, as the
// modal loop of the dialog manager does it.
struct Queue {
  std::mutex lock;
  std::deque<Posted> messages;
  unsigned quitLoop = 0;  // the modal loop that a pending quit message ends
  bool quit = false;
};

Queue& Q() {
  static Queue* q = new Queue;
  return *q;
}

class Wake : public QEvent {
 public:
  static QEvent::Type Id() {
    static int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
  }
  Wake() : QEvent(Id()) {}
};

class Pump : public QObject {
 protected:
  void customEvent(QEvent* e) override {
    if (e->type() != Wake::Id()) return;
    for (;;) {
      Posted m{};
      unsigned quitLoop = 0;
      bool quit = false;
      {
        std::lock_guard<std::mutex> g(Q().lock);
        if (Q().messages.empty()) {
          quit = Q().quit;
          quitLoop = Q().quitLoop;
          Q().quit = false;
        } else {
          m = Q().messages.front();
          Q().messages.pop_front();
        }
      }
      if (m.msg || m.hwnd) {
        Send(m.hwnd, m.msg, m.wp, m.lp);
        continue;
      }
      // The quit message ends the loop that was innermost when it was posted;
      // one posted while no loop ran, or for a loop that has ended, is dropped.
      auto& loops = S().loops;
      if (quit && !loops.empty() && loops.back().id == quitLoop) loops.back().loop->exit(0);
      return;
    }
  }
};

void WakePump() {
  if (S().pump) QCoreApplication::postEvent(S().pump, new Wake);
}

}  // namespace

LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Find(h);
  if (!w) return 0;
  if (w->kind == Kind::kDialog) return DialogMessage(w->dialog, msg, wp, lp);
  if (w->kind == Kind::kToolTip) return ToolTipMessage(w, msg, wp, lp);
  return ControlMessage(w, msg, wp, lp);
}

QObject* MakePump() { return new Pump; }

}  // namespace qv::layer

using namespace qv::layer;

void PostQuitMessage(int) {
  if (!qApp || !S().pump) return;
  {
    std::lock_guard<std::mutex> g(Q().lock);
    Q().quit = true;
    Q().quitLoop = S().loops.empty() ? 0 : S().loops.back().id;
  }
  WakePump();
}

LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) { return Send(wnd, msg, wp, lp); }

LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  return Send(GetDlgItem(dlg, id), msg, wp, lp);
}

BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (wnd == HWND_BROADCAST) return qv::Broadcast(msg, wp, lp);
  if (!Find(wnd) || !S().pump) return FALSE;
  {
    std::lock_guard<std::mutex> g(Q().lock);
    Q().messages.push_back({wnd, msg, wp, lp});
  }
  WakePump();
  return TRUE;
}
