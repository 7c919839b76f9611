// The dialog manager, controls, timers, icons and tray of the Linux layer,
// over Qt 6 Widgets. Everything here runs on the thread that created the
// QApplication (the program's user-interface thread); PostMessageA and
// PostQuitMessage may be called from any thread.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qt/icon.h"
#include "platform/qt/processes.h"
#include "platform/qt/rcfile.h"
#include "platform/linux/testing.h"
#include "platform/win.h"

namespace {

enum class Kind { kDialog, kPushButton, kCheckBox, kGroupBox, kListBox, kStatic, kOther };

struct Dialog;

// One window known by its handle: a dialog or one of its controls.
struct Window {
  HWND handle = nullptr;
  Kind kind = Kind::kOther;
  int id = 0;
  DWORD style = 0;
  bool disabled = false;  // WS_DISABLED of this window alone, as IsWindowEnabled reports it
  std::string text;
  QPointer<QWidget> widget;
  Dialog* dialog = nullptr;  // the dialog it belongs to (itself for a dialog)
  int selectionGuard = 0;    // list box: > 0 while the layer itself changes the selection
  bool minimisedForHide = false;  // a dialog that SW_HIDE minimised, for want of a tray
};

struct Dialog {
  Window* self = nullptr;
  DLGPROC proc = nullptr;
  std::vector<Window*> controls;  // template order, which is the tab order
  unsigned loopId = 0;
};

struct Loop {
  QEventLoop* loop;
  unsigned id;
};

struct TrayIcon {
  std::unique_ptr<QSystemTrayIcon> icon;
  UINT callback = 0;
  bool notify = false;
  QPointer<QWidget> sys;  // Qt's window for it in an X11 tray, once known
};

struct State {
  std::mutex lock;  // guards windows, for the posting calls of other threads
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  uintptr_t nextHandle = 0x10010;
  std::vector<Loop> loops;  // running modal loops, innermost last
  unsigned nextLoopId = 1;
  std::map<std::pair<uintptr_t, UINT_PTR>, std::unique_ptr<QTimer>> timers;
  UINT_PTR nextTimerId = 0x7000;
  std::map<std::pair<uintptr_t, UINT>, TrayIcon> trays;
  std::vector<std::vector<QImage>> icons;  // index = (handle - kIconBase) / 4; every size in the file
  std::map<std::string, HICON> iconByName;
  HICON classIcon = nullptr;           // the dialog class's icon (GCL_HICON)
  std::string script;                  // the embedded resource script
  bool scriptLoaded = false;
  QObject* pump = nullptr;             // receives posted messages
  std::vector<QFont> fonts;            // index = (handle - kFontBase) / 4
  std::map<uintptr_t, HFONT> dcs;      // device contexts and the font selected in each
  uintptr_t nextDc = 0x40000;
  QvMessageBoxAnswer boxAnswer = nullptr;  // tests: answers message boxes
  void* boxContext = nullptr;
};

State& S() {
  static State* s = new State;  // lives to the end of the process, past static destructors
  return *s;
}

const uintptr_t kIconBase = 0x20000;
const uintptr_t kFontBase = 0x30000;

// One handle for each distinct font that the program has asked about.
HFONT FontHandle(const QFont& font) {
  auto& fonts = S().fonts;
  size_t i = 0;
  while (i < fonts.size() && !(fonts[i] == font)) ++i;
  if (i == fonts.size()) fonts.push_back(font);
  return reinterpret_cast<HFONT>(kFontBase + 4 * i);
}

const QFont* FontOf(HGDIOBJ h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v < kFontBase || (v - kFontBase) % 4 || (v - kFontBase) / 4 >= S().fonts.size()) return nullptr;
  return &S().fonts[(v - kFontBase) / 4];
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

// ---------------------------------------------------------------- messages

LRESULT DialogMessage(Dialog* d, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ControlMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp);

LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Find(h);
  if (!w) return 0;
  if (w->kind == Kind::kDialog) return DialogMessage(w->dialog, msg, wp, lp);
  return ControlMessage(w, msg, wp, lp);
}

HWND ControlHandle(Dialog* d, int id) {
  for (Window* c : d->controls)
    if (c->id == (id & 0xFFFF)) return c->handle;
  return nullptr;
}

void Command(Dialog* d, int id, int code, HWND from) {
  DialogMessage(d, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(from));
}

// The dialog procedure first; what it leaves (FALSE) the dialog manager does.
LRESULT DialogMessage(Dialog* d, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR r = d->proc ? d->proc(d->self->handle, msg, wp, lp) : 0;
  if (!r && msg == WM_CLOSE) Command(d, IDCANCEL, BN_CLICKED, ControlHandle(d, IDCANCEL));
  if (msg == WM_GETFONT && d->self->widget) return reinterpret_cast<LRESULT>(FontHandle(d->self->widget->font()));
  return r;
}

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

// ---------------------------------------------------------------- display and application

// The platform plugins that Qt would try, in order: QT_QPA_PLATFORM's list
// as given, or else X and Wayland, the session's own kind first.
std::vector<std::string> PlatformCandidates() {
  std::vector<std::string> names;
  const char* env = getenv("QT_QPA_PLATFORM");
  if (env && *env) {
    std::string list = env;
    size_t at = 0;
    while (at <= list.size()) {
      size_t semi = list.find(';', at);
      if (semi == std::string::npos) semi = list.size();
      if (semi > at) names.push_back(list.substr(at, semi - at));
      at = semi + 1;
    }
    return names;
  }
  const char* session = getenv("XDG_SESSION_TYPE");
  const char* desktop = getenv("XDG_CURRENT_DESKTOP");
  bool wayland = getenv("WAYLAND_DISPLAY") && *getenv("WAYLAND_DISPLAY");
  // Qt itself keeps GNOME's Wayland sessions on X.
  bool waylandFirst = wayland && session && strcmp(session, "wayland") == 0 &&
                      !(desktop && QByteArray(desktop).toLower().contains("gnome"));
  if (waylandFirst) names.push_back("wayland");
  names.push_back("xcb");
  if (wayland && !waylandFirst) names.push_back("wayland");
  return names;
}

// Whether a platform plugin of that key is installed where Qt looks for one.
bool PluginInstalled(const QString& key) {
  QStringList dirs;
  if (const char* own = getenv("QT_QPA_PLATFORM_PLUGIN_PATH")) dirs << QString::fromLocal8Bit(own);
  for (const QString& dir : QCoreApplication::libraryPaths()) dirs << dir + QStringLiteral("/platforms");
  for (const QString& dir : dirs) {
    for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files)) {
      if (!QLibrary::isLibrary(file.fileName())) continue;
      QJsonArray keys = QPluginLoader(file.absoluteFilePath()).metaData().value(QStringLiteral("MetaData"))
                            .toObject().value(QStringLiteral("Keys")).toArray();
      for (const QJsonValue& k : keys)
        if (k.toString().compare(key, Qt::CaseInsensitive) == 0) return true;
    }
  }
  return false;
}

// Tries the X display; the connection that proved it is returned in *probe,
// to be closed only once Qt has its own: an X server that loses its last
// client resets, and refuses connections for a moment while it does.
bool XReachable(std::string* why, xcb_connection_t** probe) {
  const char* display = getenv("DISPLAY");
  if (!display || !*display) {
    *why = "no X display: DISPLAY is not set";
    return false;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    *why = std::string("no X display: cannot connect to \"") + display + "\"";
    return false;
  }
  *probe = c;
  return true;
}

// Tries the compositor's socket, found as the Wayland client library finds it.
bool WaylandReachable(std::string* why) {
  if (getenv("WAYLAND_SOCKET")) return true;  // handed over already connected
  const char* display = getenv("WAYLAND_DISPLAY");
  std::string path = display && *display ? display : "wayland-0";
  if (path[0] != '/') {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
      *why = "no Wayland display: XDG_RUNTIME_DIR is not set";
      return false;
    }
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  int fd = path.size() < sizeof addr.sun_path ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  bool ok = false;
  if (fd >= 0) {
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
  }
  if (!ok) *why = "no Wayland display: cannot connect to \"" + path + "\"";
  return ok;
}

// The platforms, of those that Qt would try, that can start here; Qt aborts
// the process when none of its list can. Each refusal is added to *why.
std::string StartablePlatforms(std::string* why, xcb_connection_t** probe) {
  *probe = nullptr;
  std::string usable;
  for (const std::string& name : PlatformCandidates()) {
    std::string key = name.substr(0, name.find(':'));  // "name:arguments"
    std::string refusal;
    bool ok;
    if (!PluginInstalled(QString::fromStdString(key))) {
      refusal = "the Qt platform plugin \"" + key + "\" is not installed";
      ok = false;
    } else if (key == "xcb") {
      ok = *probe || XReachable(&refusal, probe);
    } else if (key.compare(0, 7, "wayland") == 0) {
      ok = WaylandReachable(&refusal);
    } else {
      ok = true;  // offscreen and the like need nothing outside
    }
    if (ok) {
      usable += (usable.empty() ? "" : ";") + name;
    } else {
      *why += (why->empty() ? "" : "; ") + refusal;
    }
  }
  return usable;
}

// The application, made on first need; false (with one line on stderr) when
// no platform can start, where Qt would abort the process.
bool EnsureApp() {
  if (qApp) {
    if (!S().pump) S().pump = new Pump;
    return true;
  }
  static bool failed = false;
  if (failed) return false;
  std::string why;
  xcb_connection_t* probe = nullptr;
  static std::string platforms = StartablePlatforms(&why, &probe);
  if (platforms.empty()) {
    fprintf(stderr, "%s: no display: %s\n", program_invocation_short_name, why.c_str());
    failed = true;
    return false;
  }
  // Only those that passed, so that Qt tries no other.
  static char platformFlag[] = "-platform";
  static int argc = 3;
  static char* argv[] = {program_invocation_short_name, platformFlag, &platforms[0], nullptr};
  auto* app = new QApplication(argc, argv);  // kept to the end of the process
  if (probe) xcb_disconnect(probe);
  app->setQuitOnLastWindowClosed(false);
  S().pump = new Pump;
  return true;
}

const std::string& Script() {
  State& s = S();
  if (!s.scriptLoaded) {
    QFile f(QStringLiteral(":/quorvane/quorvane.rc"));
    if (f.open(QIODevice::ReadOnly)) s.script = f.readAll().toStdString();
    s.scriptLoaded = true;
  }
  return s.script;
}

std::string ResourceName(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return std::to_string(reinterpret_cast<uintptr_t>(name));
  return name ? name : "";
}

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

// ---------------------------------------------------------------- widgets

class DialogWidget : public QWidget {
 public:
  explicit DialogWidget(Dialog* d) : d_(d) {}

 protected:
  void closeEvent(QCloseEvent* e) override {  // the close box (and Alt+F4 through the window manager)
    e->ignore();
    DialogMessage(d_, WM_CLOSE, 0, 0);
  }

 private:
  Dialog* d_;
};

// The dialog manager's keys, seen before the control with the focus sees them.
class KeyFilter : public QObject {
 public:
  explicit KeyFilter(Dialog* d) : QObject(d->self->widget), d_(d) {}

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) {
      FollowFocus(obj);
      return false;
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
      int id = DefaultId();
      for (Window* c : d_->controls)
        if (c->kind == Kind::kPushButton && c->widget == obj) id = c->id;
      Command(d_, id, BN_CLICKED, ControlHandle(d_, id));
      return true;
    }
    if (k->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
      Command(d_, IDCANCEL, BN_CLICKED, ControlHandle(d_, IDCANCEL));
      return true;
    }
    if (k->key() == Qt::Key_F4 && mods == Qt::AltModifier) {
      DialogMessage(d_, WM_CLOSE, 0, 0);
      return true;
    }
    // A mnemonic letter alone works too while the focus is on a button (Qt
    // itself handles Alt with the letter); the list box keeps its letters.
    if (mods == Qt::NoModifier && k->text().size() == 1 && k->text()[0].isLetterOrNumber() &&
        qobject_cast<QAbstractButton*>(obj)) {
      if (QAbstractButton* b = MnemonicButton(k->text()[0].toLower())) {
        b->setFocus(Qt::ShortcutFocusReason);
        b->click();
        return true;
      }
    }
    return false;
  }

  QAbstractButton* MnemonicButton(QChar letter) const {
    for (Window* c : d_->controls) {
      if (c->kind != Kind::kPushButton && c->kind != Kind::kCheckBox) continue;
      auto* b = qobject_cast<QAbstractButton*>(c->widget.data());
      size_t amp = c->text.find('&');
      while (amp != std::string::npos && amp + 1 < c->text.size() && c->text[amp + 1] == '&')
        amp = c->text.find('&', amp + 2);  // "&&" is a plain ampersand
      if (b && b->isEnabled() && b->isVisible() && amp != std::string::npos && amp + 1 < c->text.size() &&
          QChar(c->text[amp + 1]).toLower() == letter)
        return b;
    }
    return nullptr;
  }

  // The push button with the focus looks default, since Enter presses it;
  // elsewhere the dialog's own default button does.
  void FollowFocus(QObject* focused) {
    int id = DefaultId();
    for (Window* c : d_->controls)
      if (c->kind == Kind::kPushButton && c->widget == focused) id = c->id;
    for (Window* c : d_->controls)
      if (c->kind == Kind::kPushButton && c->widget)
        static_cast<QPushButton*>(c->widget.data())->setDefault(c->id == id);
  }

 private:
  int DefaultId() const {
    for (Window* c : d_->controls)
      if (c->kind == Kind::kPushButton && (c->style & 0xF) == BS_DEFPUSHBUTTON) return c->id;
    return IDOK;
  }
  Dialog* d_;
};

// A list box scrolls sideways as far as its horizontal extent asks, and at
// least as far as Qt finds its entries wide, so that no entry is cut off.
class ListBox : public QListWidget {
 public:
  using QListWidget::QListWidget;
  int extent = 0;  // LB_SETHORIZONTALEXTENT, in pixels
  void Refit() { doItemsLayout(); }

 protected:
  // Widened before Qt sets the scroll range from it.
  void updateGeometries() override {
    QSize contents = contentsSize();
    if (extent > contents.width()) resizeContents(extent, contents.height());
    QListWidget::updateGeometries();
  }
};

Kind KindOf(const qv::DlgItem& item) {
  std::string cls;
  for (char ch : item.cls) cls += static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  if (cls == "button") {
    switch (item.style & 0xF) {
      case BS_GROUPBOX:
        return Kind::kGroupBox;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case 5:  // 3-state forms: shown as two-state boxes
      case 6:
        return Kind::kCheckBox;
      default:
        return Kind::kPushButton;
    }
  }
  if (cls == "listbox") return Kind::kListBox;
  if (cls == "static") return Kind::kStatic;
  return Kind::kOther;
}

QString Local(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size())); }

int MulDiv(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }

// Sorted position for a new entry: after every entry that is not greater,
// comparing ASCII letters without case.
int SortedPosition(QListWidget* list, const QByteArray& text) {
  int lo = 0, hi = list->count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    QByteArray other = list->item(mid)->data(Qt::UserRole + 1).toByteArray();
    if (qstricmp(other.constData(), text.constData()) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Only ASCII letters fold: other bytes of a name are compared as they are.
bool SameIgnoringAsciiCase(const QByteArray& a, const char* b) {
  size_t n = strlen(b);
  if (static_cast<size_t>(a.size()) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[static_cast<int>(i)]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

QWidget* MakeControl(Dialog* d, Window* w, const qv::DlgItem& item, QWidget* parent) {
  QString text = Local(item.text);
  switch (w->kind) {
    case Kind::kPushButton: {
      auto* b = new QPushButton(text, parent);
      b->setAutoDefault(false);
      b->setDefault((item.style & 0xF) == BS_DEFPUSHBUTTON);
      QObject::connect(b, &QPushButton::clicked, b, [d, w] { Command(d, w->id, BN_CLICKED, w->handle); });
      return b;
    }
    case Kind::kCheckBox: {
      auto* b = new QCheckBox(text, parent);
      bool automatic = (item.style & 0xF) == BS_AUTOCHECKBOX || (item.style & 0xF) == 6;
      QObject::connect(b, &QCheckBox::clicked, b, [d, w, b, automatic](bool checked) {
        if (!automatic) b->setChecked(!checked);  // a plain checkbox leaves the tick to its owner
        Command(d, w->id, BN_CLICKED, w->handle);
      });
      return b;
    }
    case Kind::kGroupBox: {
      auto* g = new QGroupBox(text, parent);
      g->setFocusPolicy(Qt::NoFocus);
      return g;
    }
    case Kind::kListBox: {
      auto* l = new ListBox(parent);
      l->setSelectionMode(QAbstractItemView::SingleSelection);
      l->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);  // the extent is in pixels
      l->setSortingEnabled(false);  // Qt sorts with case; the layer keeps the order itself
      l->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      l->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      if (!(item.style & WS_BORDER)) l->setFrameShape(QFrame::NoFrame);
      QObject::connect(l, &QListWidget::itemSelectionChanged, l, [d, w] {
        if (w->selectionGuard == 0 && (w->style & LBS_NOTIFY)) Command(d, w->id, LBN_SELCHANGE, w->handle);
      });
      return l;
    }
    case Kind::kStatic: {
      auto* l = new QLabel(text, parent);
      l->setAlignment((item.style & 3) == 1 ? Qt::AlignHCenter : (item.style & 3) == 2 ? Qt::AlignRight : Qt::AlignLeft);
      return l;
    }
    default:
      return new QWidget(parent);
  }
}

void DestroyDialog(Dialog* d);

// ---------------------------------------------------------------- list box and buttons

LRESULT ListMessage(Window* w, QListWidget* l, UINT msg, WPARAM wp, LPARAM lp) {
  int index = static_cast<int>(static_cast<INT_PTR>(wp));
  bool valid = index >= 0 && index < l->count();
  switch (msg) {
    case LB_ADDSTRING: {
      const char* s = reinterpret_cast<const char*>(lp);
      QByteArray bytes(s ? s : "");
      int pos = (w->style & LBS_SORT) ? SortedPosition(l, bytes) : l->count();
      auto* item = new QListWidgetItem(QString::fromLocal8Bit(bytes));
      item->setData(Qt::UserRole, QVariant::fromValue<uint>(0));
      item->setData(Qt::UserRole + 1, bytes);
      ++w->selectionGuard;
      l->insertItem(pos, item);
      --w->selectionGuard;
      return pos;
    }
    case LB_FINDSTRINGEXACT: {
      // Ignoring the case of ASCII letters, from the entry after wp to the
      // end and round again, as Windows searches.
      const char* s = reinterpret_cast<const char*>(lp);
      int n = l->count();
      int from = valid ? index + 1 : 0;
      for (int i = 0; i < n; ++i) {
        int at = (from + i) % n;
        if (SameIgnoringAsciiCase(l->item(at)->data(Qt::UserRole + 1).toByteArray(), s ? s : "")) return at;
      }
      return LB_ERR;
    }
    case LB_SETITEMDATA:
      if (!valid) return LB_ERR;
      l->item(index)->setData(Qt::UserRole, QVariant::fromValue<uint>(static_cast<DWORD>(lp)));
      return TRUE;
    case LB_GETITEMDATA:
      if (!valid) return LB_ERR;
      return static_cast<LRESULT>(l->item(index)->data(Qt::UserRole).toUInt());
    case LB_GETTEXT: {
      if (!valid) return LB_ERR;
      QByteArray bytes = l->item(index)->data(Qt::UserRole + 1).toByteArray();
      if (lp) memcpy(reinterpret_cast<char*>(lp), bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
      return bytes.size();
    }
    case LB_GETTEXTLEN:
      if (!valid) return LB_ERR;
      return l->item(index)->data(Qt::UserRole + 1).toByteArray().size();
    case LB_GETCOUNT:
      return l->count();
    case LB_GETCURSEL: {
      QList<QListWidgetItem*> selected = l->selectedItems();
      return selected.isEmpty() ? LB_ERR : l->row(selected.first());
    }
    case LB_SETCURSEL:
      ++w->selectionGuard;
      if (valid) {
        l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        l->scrollToItem(l->item(index));
      } else {
        l->clearSelection();
      }
      --w->selectionGuard;
      return valid ? index : LB_ERR;
    case LB_RESETCONTENT:
      ++w->selectionGuard;
      l->clear();
      --w->selectionGuard;
      // A new content starts at the left edge, not where the old one was left.
      l->horizontalScrollBar()->setValue(0);
      return 0;
    case LB_SETHORIZONTALEXTENT: {
      auto* box = static_cast<ListBox*>(l);
      box->extent = static_cast<int>(std::min<WPARAM>(wp, 0x7FFFFFFF));
      box->Refit();
      return 0;
    }
    case LB_GETHORIZONTALEXTENT:
      return static_cast<ListBox*>(l)->extent;
    case WM_HSCROLL: {
      QScrollBar* bar = l->horizontalScrollBar();
      switch (LOWORD(wp)) {
        case SB_LEFT: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
        case SB_RIGHT: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
        case SB_LINELEFT: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case SB_LINERIGHT: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        case SB_PAGELEFT: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case SB_PAGERIGHT: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: bar->setValue(HIWORD(wp)); break;
      }
      return 0;
    }
    default:
      return 0;
  }
}

LRESULT ControlMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!w->widget) return 0;
  if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(FontHandle(w->widget->font()));
  if (w->kind == Kind::kListBox) return ListMessage(w, static_cast<QListWidget*>(w->widget.data()), msg, wp, lp);
  if (w->kind == Kind::kCheckBox || w->kind == Kind::kPushButton) {
    auto* b = static_cast<QAbstractButton*>(w->widget.data());
    if (msg == BM_GETCHECK) return b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    if (msg == BM_SETCHECK) {
      if (b->isCheckable()) b->setChecked(wp == BST_CHECKED);
      return 0;
    }
  }
  return 0;
}

// ---------------------------------------------------------------- dialog creation

Dialog* CreateDialog(const qv::DlgTemplate& t, DLGPROC proc) {
  auto* d = new Dialog;
  d->proc = proc;
  d->self = Register(Kind::kDialog);
  d->self->dialog = d;
  d->self->style = t.style;
  d->self->text = t.caption;
  auto* top = new DialogWidget(d);
  d->self->widget = top;

  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if (t.style & WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((t.style & WS_CAPTION) != WS_CAPTION && !(t.style & (WS_BORDER | WS_DLGFRAME))) flags |= Qt::FramelessWindowHint;
  top->setWindowFlags(flags);
  top->setWindowTitle(Local(t.caption));
  if (S().classIcon) top->setWindowIcon(IconOf(S().classIcon));

  // The template's font, or the nearest one there is; dialog units follow it.
  QFont font = QApplication::font();
  if (t.pointSize > 0) {
    font.setFamily(Local(t.face));
    font.setPointSize(t.pointSize);
  }
  top->setFont(font);
  QFontMetrics fm(font);
  int baseX = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  int baseY = fm.height();
  if (baseX < 1) baseX = 1;
  if (baseY < 1) baseY = 1;
  top->setFixedSize(MulDiv(t.cx, baseX, 4), MulDiv(t.cy, baseY, 8));

  QWidget* previous = nullptr;
  for (const qv::DlgItem& item : t.items) {
    Window* w = Register(KindOf(item));
    w->dialog = d;
    w->id = item.id & 0xFFFF;
    w->style = item.style;
    w->text = item.text;
    QWidget* c = MakeControl(d, w, item, top);
    w->widget = c;
    c->setGeometry(MulDiv(item.x, baseX, 4), MulDiv(item.y, baseY, 8), MulDiv(item.cx, baseX, 4),
                   MulDiv(item.cy, baseY, 8));
    if (item.style & WS_DISABLED) {
      w->disabled = true;
      c->setEnabled(false);
    }
    if (!(item.style & WS_VISIBLE)) c->hide();
    if (w->kind != Kind::kGroupBox && w->kind != Kind::kStatic && w->kind != Kind::kOther) {
      if (item.style & WS_TABSTOP) {
        c->setFocusPolicy(Qt::StrongFocus);
        if (previous) QWidget::setTabOrder(previous, c);
        previous = c;
      } else {
        c->setFocusPolicy(Qt::ClickFocus);
      }
    } else {
      c->setFocusPolicy(Qt::NoFocus);
    }
    d->controls.push_back(w);
  }
  // Group boxes are drawn behind the controls that they frame.
  for (Window* w : d->controls)
    if (w->kind == Kind::kGroupBox) w->widget->lower();
  auto* keys = new KeyFilter(d);
  top->installEventFilter(keys);
  for (Window* w : d->controls) w->widget->installEventFilter(keys);

  QScreen* screen = QGuiApplication::primaryScreen();
  QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  if (t.style & DS_CENTER)
    top->move(area.center() - QPoint(top->width() / 2, top->height() / 2));
  else
    top->move(area.topLeft() + QPoint(MulDiv(t.x, baseX, 4), MulDiv(t.y, baseY, 8)));
  return d;
}

QWidget* FirstFocusable(Dialog* d) {
  for (Window* w : d->controls)
    if ((w->style & WS_TABSTOP) && w->widget && !w->widget->isHidden() && !w->disabled &&
        w->widget->focusPolicy() != Qt::NoFocus)
      return w->widget;
  return nullptr;
}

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

void DestroyDialog(Dialog* d) {
  HWND h = d->self->handle;
  KillTimersOf(h);
  d->self->widget->hide();
  DialogMessage(d, WM_DESTROY, 0, 0);
  KillTimersOf(h);  // any that the procedure started while it went
  // The window is gone: so are the icons that it owned.
  for (auto it = S().trays.begin(); it != S().trays.end();)
    it = it->first.first == reinterpret_cast<uintptr_t>(h) ? S().trays.erase(it) : std::next(it);
  // No notification may reach the procedure while the widgets go.
  for (Window* w : d->controls)
    if (w->widget) QObject::disconnect(w->widget, nullptr, nullptr, nullptr);
  delete d->self->widget.data();
  for (Window* w : d->controls) Unregister(w);
  Unregister(d->self);
  delete d;
}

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
    loose[0]->setMouseTracking(true);  // moves over the icon are messages too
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
      int base = m->button() == Qt::RightButton ? WM_RBUTTONDOWN : m->button() == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
      mouse = base + (t == QEvent::MouseButtonRelease ? 1 : t == QEvent::MouseButtonDblClick ? 2 : 0);
    }
    PostMessageA(reinterpret_cast<HWND>(owner->first.first), owner->second.callback, owner->first.second, mouse);
    return false;  // Qt's own handling (the activated signal) goes on
  }
};

bool HidingMinimises(HWND h) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) return false;
  for (auto& entry : S().trays)
    if (entry.first.first == reinterpret_cast<uintptr_t>(h)) return true;
  return false;
}

}  // namespace

// ================================================================ the operations

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templ, HWND, DLGPROC proc, LPARAM param) {
  if (!EnsureApp()) return -1;
  qv::DlgTemplate t;
  std::string error;
  if (!qv::ReadDialogTemplate(Script(), ResourceName(templ), &t, &error)) {
    fprintf(stderr, "%s: dialog %s: %s\n", program_invocation_short_name, ResourceName(templ).c_str(),
            error.c_str());
    return -1;
  }
  Dialog* d = CreateDialog(t, proc);
  // Other processes and the end of the session reach the windows from now on.
  qv::ListenForBroadcasts();
  qv::WatchSessionEnd();
  QEventLoop loop;
  d->loopId = S().nextLoopId++;
  S().loops.push_back({&loop, d->loopId});

  HWND first = nullptr;
  for (Window* w : d->controls)
    if (w->widget == FirstFocusable(d)) first = w->handle;
  if (DialogMessage(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param)) {
    if (QWidget* f = FirstFocusable(d)) f->setFocus(Qt::OtherFocusReason);
  }
  // A modal dialog is shown once it is made, whatever its template says.
  d->self->widget->show();
  d->self->widget->activateWindow();
  loop.exec();
  S().loops.pop_back();
  DestroyDialog(d);
  return 0;
}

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

HWND GetDlgItem(HWND dlg, int id) {
  Window* w = Find(dlg);
  if (!w || w->kind != Kind::kDialog) return nullptr;
  return ControlHandle(w->dialog, id);
}

int GetDlgCtrlID(HWND wnd) {
  Window* w = Find(wnd);
  return w && w->kind != Kind::kDialog ? w->id : 0;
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

UINT IsDlgButtonChecked(HWND dlg, int id) {
  return static_cast<UINT>(Send(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND h = GetDlgItem(dlg, id);
  if (!h) return FALSE;
  Send(h, BM_SETCHECK, check, 0);
  return TRUE;
}

BOOL ShowWindow(HWND wnd, int cmd) {
  Window* w = Find(wnd);
  if (!w || !w->widget) return FALSE;
  QWidget* q = w->widget;
  BOOL wasVisible = IsWindowVisible(wnd);
  bool stoodInForHide = w->minimisedForHide;
  w->minimisedForHide = false;
  switch (cmd) {
    case SW_HIDE:
      // With no notification area the icon cannot bring the window back.
      if (w->kind == Kind::kDialog && HidingMinimises(wnd)) {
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
      if (q->isWindow() && (stoodInForHide || q->isMinimized()))
        q->showNormal();
      else
        q->show();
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
  size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
  memcpy(buf, text.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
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
    if (proc)
      proc(wnd, WM_TIMER, id, 0);
    else
      Send(wnd, WM_TIMER, id, 0);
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
  auto key = std::make_pair(reinterpret_cast<uintptr_t>(data->hWnd), data->uID);
  auto it = S().trays.find(key);
  if (msg == NIM_DELETE) {
    if (it == S().trays.end()) return FALSE;
    S().trays.erase(it);
    return TRUE;
  }
  if (msg != NIM_ADD && msg != NIM_MODIFY) return FALSE;
  if ((msg == NIM_ADD) != (it == S().trays.end())) return FALSE;  // add of a present icon, change of an absent one
  TrayIcon& t = S().trays[key];
  if (!t.icon) {
    static TrayMouse* mouse = nullptr;
    if (!mouse) qApp->installEventFilter(mouse = new TrayMouse);
    t.icon = std::make_unique<QSystemTrayIcon>(qApp);
    HWND owner = data->hWnd;
    UINT id = data->uID;
    QObject::connect(t.icon.get(), &QSystemTrayIcon::activated, t.icon.get(),
                     [owner, id](QSystemTrayIcon::ActivationReason why) {
                       auto entry = S().trays.find(std::make_pair(reinterpret_cast<uintptr_t>(owner), id));
                       // Where Qt has a window of its own for the icon, its mouse events are
                       // passed on one by one (TrayMouse); this is for the other trays.
                       if (entry == S().trays.end() || !entry->second.notify || entry->second.sys) return;
                       LPARAM mouse = why == QSystemTrayIcon::DoubleClick  ? WM_LBUTTONDBLCLK
                                      : why == QSystemTrayIcon::Context    ? WM_RBUTTONDOWN
                                      : why == QSystemTrayIcon::MiddleClick ? WM_MBUTTONDOWN
                                                                           : WM_LBUTTONDOWN;
                       PostMessageA(owner, entry->second.callback, id, mouse);
                     });
  }
  if (data->uFlags & NIF_MESSAGE) {
    t.callback = data->uCallbackMessage;
    t.notify = true;
  }
  if (data->uFlags & NIF_ICON || msg == NIM_ADD) {
    QIcon icon = (data->uFlags & NIF_ICON) ? IconOf(data->hIcon) : QIcon();
    if (icon.isNull()) {  // an empty place in the tray, as for a null icon
      QPixmap blank(32, 32);
      blank.fill(Qt::transparent);
      icon = QIcon(blank);
    }
    t.icon->setIcon(icon);
  }
  if (data->uFlags & NIF_TIP) t.icon->setToolTip(QString::fromLocal8Bit(data->szTip, static_cast<int>(strnlen(data->szTip, sizeof data->szTip))));
  t.icon->show();  // shows once a notification area is there, if there is none yet
  MatchTrayWindows();
  return TRUE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  struct Choice {
    QMessageBox::StandardButton button;
    int id;
  };
  static const std::vector<Choice> kChoices[] = {
      {{QMessageBox::Ok, IDOK}},
      {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}},
      {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}},
      {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}},
      {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}},
      {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}},
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind >= sizeof kChoices / sizeof kChoices[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!EnsureApp()) return 0;
  const std::vector<Choice>& choices = kChoices[kind];

  Window* o = Find(owner);
  QMessageBox box(o && o->widget ? o->widget->window() : nullptr);
  box.setWindowTitle(caption ? Local(caption) : QStringLiteral("Error"));
  box.setText(Local(text ? text : ""));
  box.setTextFormat(Qt::PlainText);
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONASTERISK:
      box.setIcon(QMessageBox::Information);
      break;
  }
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  for (const Choice& c : choices) buttons.push_back({box.addButton(c.button), c.id});
  size_t def = (type & MB_DEFMASK) >> 8;
  box.setDefaultButton(static_cast<QPushButton*>(buttons[def < buttons.size() ? def : 0].first));
  // Escape (and the close box) answer Cancel where there is one, and OK alone.
  for (auto& b : buttons)
    if (b.second == IDCANCEL || (kind == MB_OK && b.second == IDOK)) box.setEscapeButton(b.first);
  box.setWindowModality(Qt::ApplicationModal);

  if (S().boxAnswer) {
    QvMessageBoxAnswer answer = S().boxAnswer;
    void* context = S().boxContext;
    std::string t = text ? text : "", c = caption ? caption : "";
    QTimer::singleShot(0, &box, [&box, &buttons, answer, context, owner, t, c, type] {
      QvMessageBoxSeen seen{owner, t.c_str(), c.c_str(), type};
      int id = answer(&seen, context);
      for (auto& b : buttons)
        if (b.second == id && box.isVisible()) b.first->click();
    });
  }
  box.exec();
  for (auto& b : buttons)
    if (b.first == box.clickedButton()) return b.second;
  return kind == MB_OK ? IDOK : IDCANCEL;
}

void QvAnswerMessageBoxes(QvMessageBoxAnswer answer, void* context) {
  S().boxAnswer = answer;
  S().boxContext = context;
}

int GetScrollPos(HWND wnd, int bar) {
  Window* w = Find(wnd);
  auto* area = w ? qobject_cast<QAbstractScrollArea*>(w->widget.data()) : nullptr;
  if (!area || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  return (bar == SB_HORZ ? area->horizontalScrollBar() : area->verticalScrollBar())->value();
}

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
