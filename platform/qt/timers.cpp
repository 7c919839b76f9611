// Timers of a window or of the thread, ticking in the modal loop.
#include <algorithm>

#include "platform/qt/layer.h"

namespace qv::layer {

void KillTimersOf(HWND h) {
  auto& timers = S().timers;
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->first.first == reinterpret_cast<uintptr_t>(h)) {
      it->second->stop();
      it->second.release()->deleteLater();
      it = timers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace qv::layer

using namespace qv::layer;

UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
  if (!EnsureApp()) return 0;
  if (wnd && !Find(wnd)) return 0;
  if (!wnd) id = S().nextTimerId++;
  auto key = std::make_pair(reinterpret_cast<uintptr_t>(wnd), id);
  auto& slot = S().timers[key];
  if (slot) {  // a second SetTimer of an id replaces the timer
    slot->stop();
    slot.release()->deleteLater();
  }
  slot = std::make_unique<QTimer>();
  QObject::connect(slot.get(), &QTimer::timeout, slot.get(), [wnd, id, proc] {
    if (proc) proc(wnd, WM_TIMER, id, 0);
    else Send(wnd, WM_TIMER, id, 0);
  });
  slot->start(static_cast<int>(std::max<UINT>(ms, 10)));
  return wnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND wnd, UINT_PTR id) {
  auto it = S().timers.find(std::make_pair(reinterpret_cast<uintptr_t>(wnd), id));
  if (it == S().timers.end()) return FALSE;
  it->second->stop();
  it->second.release()->deleteLater();  // may be the timer whose tick is running now
  S().timers.erase(it);
  return TRUE;
}
