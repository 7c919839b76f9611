// Icons loaded from the resource script, and the icons in the tray with
// the mouse messages they send their window.
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include <cstring>
#include <iterator>

#include "platform/qt/icon.h"
#include "platform/qt/layer.h"

namespace qv::layer {
namespace {

const uintptr_t kIconBase = 0x20000;

bool IsTrayWindow(QObject* o) {
  return o->isWidgetType() && strcmp(o->metaObject()->className(), "QSystemTrayIconSys") == 0;
}

// Ties Qt's tray windows to our icons: a new window goes to the one icon
// that has none yet.
void MatchTrayWindows() {
  std::vector<QWidget*> loose;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!IsTrayWindow(w)) continue;
    bool known = false;
    for (auto& entry : S().trays) known = known || entry.second.sys == w;
    if (!known) loose.push_back(w);
  }
  std::vector<TrayIcon*> bare;
  for (auto& entry : S().trays)
    if (!entry.second.sys) bare.push_back(&entry.second);
  if (loose.size() == 1 && bare.size() == 1) {
    bare[0]->sys = loose[0];
    bare[0]->icon->setContextMenu(nullptr);  // an X11 tray's presses are passed on as they are
    loose[0]->setMouseTracking(true);        // moves over the icon are messages too
  }
}

// Every mouse event over an icon in an X11 tray reaches its window as the
// icon's callback message, with the mouse message in lParam.
class TrayMouse : public QObject {
 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    QEvent::Type t = e->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick &&
        t != QEvent::MouseMove)
      return false;
    if (!IsTrayWindow(obj)) return false;
    auto owner = S().trays.end();
    for (int pass = 0; pass < 2 && owner == S().trays.end(); ++pass) {
      if (pass == 1) MatchTrayWindows();
      for (auto it = S().trays.begin(); it != S().trays.end(); ++it)
        if (it->second.sys == obj) owner = it;
    }
    if (owner == S().trays.end() || !owner->second.notify) return false;
    auto* m = static_cast<QMouseEvent*>(e);
    LPARAM mouse = WM_MOUSEMOVE;
    if (t != QEvent::MouseMove) {
      int base = m->button() == Qt::RightButton    ? WM_RBUTTONDOWN
                 : m->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                   : WM_LBUTTONDOWN;
      mouse = base + (t == QEvent::MouseButtonRelease ? 1 : t == QEvent::MouseButtonDblClick ? 2 : 0);
    }
    PostMessageA(reinterpret_cast<HWND>(owner->first.first), owner->second.callback, owner->first.second, mouse);
    return false;  // Qt's own handling (the activated signal) goes on
  }
};

using TrayKey = std::pair<uintptr_t, UINT>;

TrayKey KeyOf(HWND owner, UINT id) { return std::make_pair(reinterpret_cast<uintptr_t>(owner), id); }

// The icon that a window asked to hear from, or null.
TrayIcon* Notifying(HWND owner, UINT id) {
  auto entry = S().trays.find(KeyOf(owner, id));
  return entry == S().trays.end() || !entry->second.notify ? nullptr : &entry->second;
}

void MakeTrayIcon(TrayIcon& t, HWND owner, UINT id) {
  static TrayMouse* filter = nullptr;
  if (!filter) qApp->installEventFilter(filter = new TrayMouse);
  t.icon = std::make_unique<QSystemTrayIcon>(qApp);
  QObject::connect(t.icon.get(), &QSystemTrayIcon::activated, t.icon.get(),
                   [owner, id](QSystemTrayIcon::ActivationReason why) {
                     TrayIcon* listed = Notifying(owner, id);
                     // Where Qt has a window of its own for the icon, its mouse events are
                     // passed on one by one (TrayMouse); this is for the other trays.
                     if (!listed || listed->sys) return;
                     LPARAM mouse = why == QSystemTrayIcon::DoubleClick   ? WM_LBUTTONDBLCLK
                                    : why == QSystemTrayIcon::Context     ? WM_CONTEXTMENU
                                    : why == QSystemTrayIcon::MiddleClick ? WM_MBUTTONDOWN
                                                                          : WM_LBUTTONDOWN;
                     PostMessageA(owner, listed->callback, id, mouse);
                   });
}

void SetTrayImage(TrayIcon& t, HICON h) {
  QIcon icon = IconOf(h);
  if (icon.isNull()) {  // an empty place in the tray, as for a null icon
    QPixmap blank(32, 32);
    blank.fill(Qt::transparent);
    icon = QIcon(blank);
  }
  t.icon->setIcon(icon);
}

// A host that shows the item's menu itself asks for it before showing it:
// the owner builds it then, as for a right press.
void GiveHostMenu(TrayIcon& t, HWND owner, UINT id) {
  t.menu = std::make_unique<QMenu>();
  QMenu* menu = t.menu.get();
  auto fill = [owner, id, menu] {
    TrayIcon* listed = Notifying(owner, id);
    if (!listed) return;
    hostMenu = menu;
    SendMessageA(owner, listed->callback, id, WM_CONTEXTMENU);
    hostMenu = nullptr;
  };
  QObject::connect(menu, &QMenu::aboutToShow, menu, fill);
  // Filled before any host reads it: a host that finds it empty at its first
  // press shows nothing, and the items filled in while it looks come too late.
  QTimer::singleShot(0, menu, fill);
  t.icon->setContextMenu(menu);
}

// An empty text takes a balloon down, as on Windows; one that cannot be
// shown (no host, or one that shows no messages) is a failure.
BOOL ShowBalloon(TrayIcon& t, const NOTIFYICONDATAA& data) {
  QString text = QString::fromLocal8Bit(data.szInfo, static_cast<int>(strnlen(data.szInfo, sizeof data.szInfo)));
  if (text.isEmpty()) return TRUE;
  if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) return FALSE;
  QString title =
      QString::fromLocal8Bit(data.szInfoTitle, static_cast<int>(strnlen(data.szInfoTitle, sizeof data.szInfoTitle)));
  QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
  switch (data.dwInfoFlags & 0xf) {
    case NIIF_INFO:
      kind = QSystemTrayIcon::Information;
      break;
    case NIIF_WARNING:
      kind = QSystemTrayIcon::Warning;
      break;
    case NIIF_ERROR:
      kind = QSystemTrayIcon::Critical;
      break;
  }
  // Windows keeps a balloon up between 10 and 30 seconds.
  int ms = static_cast<int>(data.uTimeout < 10000 ? 10000 : data.uTimeout > 30000 ? 30000 : data.uTimeout);
  t.icon->showMessage(title, text, kind, ms);
  return TRUE;
}

// What an add and a change share: each flag given sets its part; an add
// always sets an image, if only an empty one.
BOOL ChangeTrayIcon(TrayIcon& t, const NOTIFYICONDATAA& data, bool adding) {
  if (data.uFlags & NIF_MESSAGE) {
    t.callback = data.uCallbackMessage;
    t.notify = true;
  }
  bool image = (data.uFlags & NIF_ICON) || adding;
  if (image) t.image = (data.uFlags & NIF_ICON) ? data.hIcon : nullptr;
  // The short record's tip is 64 bytes; what lies after it is not the caller's.
  const size_t tipSize = data.cbSize >= NOTIFYICONDATAA_V2_SIZE ? sizeof data.szTip : 64;
  if (data.uFlags & NIF_TIP) t.tip = QString::fromLocal8Bit(data.szTip, static_cast<int>(strnlen(data.szTip, tipSize)));
  if (!t.icon) {
    // Qt's stand-in for a platform with no tray of its own speaks X alone:
    // on Wayland it can never show, so the icon waits for a host.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        !QSystemTrayIcon::isSystemTrayAvailable())
      return (data.uFlags & NIF_INFO) ? FALSE : TRUE;
    MakeTrayIcon(t, data.hWnd, data.uID);
    SetTrayImage(t, t.image);
    t.icon->setToolTip(t.tip);
  } else {
    if (image) SetTrayImage(t, t.image);
    if (data.uFlags & NIF_TIP) t.icon->setToolTip(t.tip);
  }
  if (!t.menu && !t.sys) GiveHostMenu(t, data.hWnd, data.uID);
  t.icon->show();  // shows once a notification area is there, if there is none yet
  MatchTrayWindows();
  return (data.uFlags & NIF_INFO) && data.cbSize >= NOTIFYICONDATAA_V2_SIZE ? ShowBalloon(t, data) : TRUE;
}

}  // namespace

QIcon IconOf(HICON h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v < kIconBase || (v - kIconBase) % 4) return QIcon();
  size_t index = (v - kIconBase) / 4;
  if (index >= S().icons.size()) return QIcon();
  // Every size, so that a panel or title bar takes the one drawn for it.
  QIcon icon;
  for (const QImage& image : S().icons[index]) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

// The window is gone: so are the icons that it owned.
void ForgetTrayIconsOf(HWND h) {
  for (auto it = S().trays.begin(); it != S().trays.end();)
    it = it->first.first == reinterpret_cast<uintptr_t>(h) ? S().trays.erase(it) : std::next(it);
}

// Wayland lets no program bring back a window once minimised.
bool RestoresMinimised() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

bool HidingMinimises(HWND h) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) return false;
  for (auto& entry : S().trays)
    if (entry.first.first == reinterpret_cast<uintptr_t>(h)) return true;
  return false;
}

}  // namespace qv::layer

using namespace qv::layer;

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  std::string key = ResourceName(name);
  auto found = S().iconByName.find(key);
  if (found != S().iconByName.end()) return found->second;
  std::string file = qv::FindIconFile(Script(), key);
  if (file.empty()) return nullptr;
  QFile f(QStringLiteral(":/quorvane/") + QString::fromStdString(file));
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  std::vector<QImage> images = qv::DecodeIconImages(f.readAll());
  if (images.empty()) return nullptr;
  S().icons.push_back(images);
  HICON h = reinterpret_cast<HICON>(kIconBase + 4 * (S().icons.size() - 1));
  S().iconByName[key] = h;
  return h;
}

BOOL Shell_NotifyIconA(DWORD msg, PNOTIFYICONDATAA data) {
  if (!data || data->cbSize < NOTIFYICONDATAA_V1_SIZE) return FALSE;
  if (!EnsureApp()) return FALSE;
  TrayKey key = KeyOf(data->hWnd, data->uID);
  switch (msg) {
    case NIM_ADD: {
      auto it = S().trays.find(key);
      if (it == S().trays.end()) return ChangeTrayIcon(S().trays[key], *data, true);
      // One that waits for a host is added again when the owner asks again.
      return it->second.icon ? FALSE : ChangeTrayIcon(it->second, *data, true);
    }
    case NIM_MODIFY: {
      auto it = S().trays.find(key);
      if (it == S().trays.end()) return FALSE;
      return ChangeTrayIcon(it->second, *data, false);
    }
    case NIM_DELETE:
      return S().trays.erase(key) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}
