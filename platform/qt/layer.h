// What the rooms of the layer's user side share: the windows known by
// handle, the dialogs, the icons in the tray and the rest of the layer's own
// state, and the few helpers that more than one room calls.
#pragma once

#include <QEventLoop>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/qt/rcfile.h"
#include "platform/win.h"

namespace qv::layer {

enum class Kind {
  kDialog,
  kPushButton,
  kCheckBox,
  kGroupBox,
  kListBox,
  kListView,
  kStatic,
  kToolTip,
  kEdit,
  kScrollBar,
  kOther
};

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
  Dialog* dialog = nullptr;       // the dialog it belongs to (itself for a dialog)
  int selectionGuard = 0;         // list box: > 0 while the layer itself changes the selection
  bool minimisedForHide = false;  // a dialog that SW_HIDE minimised, for want of a tray
  bool acted = false;             // shown by its owner, or pressed or typed at, since it first showed
};

struct Dialog {
  Window* self = nullptr;
  DLGPROC proc = nullptr;
  std::vector<Window*> controls;  // template order, which is the tab order
  unsigned loopId = 0;
  bool ended = false;  // EndDialog has been called
  INT_PTR result = 0;
  int baseX = 1, baseY = 1;  // pixels per 4 dialog units across, per 8 down
  QObject* keys = nullptr;   // the dialog manager's keys, seen before each control's
};

struct Loop {
  QEventLoop* loop;
  unsigned id;
};

// While a tray host asks for its menu: TrackPopupMenu fills this one.
extern QMenu* hostMenu;

struct TrayIcon {
  std::unique_ptr<QMenu> menu;  // the menu of a host that shows it itself; outlives the icon
  std::unique_ptr<QSystemTrayIcon> icon;
  UINT callback = 0;
  bool notify = false;
  QPointer<QWidget> sys;  // Qt's window for it in an X11 tray, once known
  HICON image = nullptr;  // the image and tip given, kept while the icon waits for a host
  QString tip;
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
  HICON classIcon = nullptr;  // the dialog class's icon (GCL_HICON)
  std::string script;         // the embedded resource script
  bool scriptLoaded = false;
  QObject* pump = nullptr;         // receives posted messages
  std::vector<QFont> fonts;        // index = (handle - kFontBase) / 4
  std::map<uintptr_t, HFONT> dcs;  // device contexts and the font selected in each
  uintptr_t nextDc = 0x40000;
  QvMessageBoxAnswer boxAnswer = nullptr;  // tests: answers message boxes
  void* boxContext = nullptr;
};

State& S();

// windows.cpp: the registry of handles.
Window* Find(HWND h);
Window* Register(Kind kind);
void Unregister(Window* w);

// messages.cpp: sent messages reach a dialog or a control; posted ones wait
// for the pump.
LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp);
QObject* MakePump();

// display.cpp
bool EnsureApp();

// dialog.cpp
LRESULT DialogMessage(Dialog* d, UINT msg, WPARAM wp, LPARAM lp);
HWND ControlHandle(Dialog* d, int id);
void Command(Dialog* d, int id, int code, HWND from);
// A control of the dialog from its item, at pixels of the dialog's client
// area, after the others in the tab order.
Window* AddControlAt(Dialog* d, const qv::DlgItem& item, const QRect& pixels);
void RemoveControl(Window* w);
const std::string& Script();
std::string ResourceName(LPCSTR name);

// controls.cpp
Kind KindOf(const qv::DlgItem& item);
QWidget* MakeControl(Dialog* d, Window* w, const qv::DlgItem& item, QWidget* parent);
LRESULT ControlMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp);

// listview.cpp
QWidget* MakeListView(Dialog* d, Window* w, const qv::DlgItem& item, QWidget* parent);
LRESULT ListViewMessage(Window* w, QWidget* widget, UINT msg, WPARAM wp, LPARAM lp);
inline QString Local(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size())); }

// tooltips.cpp
LRESULT ToolTipMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp);
HWND MakeToolTip(DWORD style);

// timers.cpp
void KillTimersOf(HWND h);

// tray.cpp: icons and the tray.
QIcon IconOf(HICON h);
bool HidingMinimises(HWND h);
bool RestoresMinimised();
void ForgetTrayIconsOf(HWND h);

// fonts.cpp
HFONT FontHandle(const QFont& font);

}  // namespace qv::layer
