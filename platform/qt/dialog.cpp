// The dialog manager: a dialog made from its template in the embedded
// resource script, its keys, its modal loop and its end. Everything here runs
// on the thread that created the QApplication.
#include <QApplication>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/qt/layer.h"
#include "platform/qt/processes.h"

namespace qv::layer {
namespace {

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
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress || e->type() == QEvent::Close)
      d_->self->acted = true;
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
      if (c->kind == Kind::kPushButton && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c->id;
    return IDOK;
  }
  Dialog* d_;
};

int MulDiv(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }

// ---------------------------------------------------------------- dialog creation

// Pixels per dialog unit: a quarter of the font's average character width
// across, an eighth of its height down.
struct DialogUnits {
  int baseX, baseY;
  int X(int units) const { return MulDiv(units, baseX, 4); }
  int Y(int units) const { return MulDiv(units, baseY, 8); }
};

// The dialog's own window, known by its handle, with the frame its style asks.
Dialog* NewDialog(const qv::DlgTemplate& t, DLGPROC proc) {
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
  return d;
}

// The template's font, or the nearest one there is; dialog units follow it.
DialogUnits SetDialogFont(QWidget* top, const qv::DlgTemplate& t) {
  QFont font = QApplication::font();
  if (t.pointSize > 0) {
    font.setFamily(Local(t.face));
    font.setPointSize(t.pointSize);
  }
  top->setFont(font);
  QFontMetrics fm(font);
  int baseX =
      (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  int baseY = fm.height();
  if (baseX < 1) baseX = 1;
  if (baseY < 1) baseY = 1;
  return {baseX, baseY};
}

// Controls that take the focus do so by Tab in template order when they have
// WS_TABSTOP, by a press alone when not.
void SetFocusPolicy(Window* w, QWidget* c, QWidget** previous) {
  if (w->kind != Kind::kGroupBox && w->kind != Kind::kStatic && w->kind != Kind::kOther) {
    if (w->style & WS_TABSTOP) {
      c->setFocusPolicy(Qt::StrongFocus);
      if (*previous) QWidget::setTabOrder(*previous, c);
      *previous = c;
    } else {
      c->setFocusPolicy(Qt::ClickFocus);
    }
  } else {
    c->setFocusPolicy(Qt::NoFocus);
  }
}

Window* AddControl(Dialog* d, const qv::DlgItem& item, const QRect& pixels, QWidget** previous) {
  Window* w = Register(KindOf(item));
  w->dialog = d;
  w->id = LOWORD(item.id);
  w->style = item.style;
  w->text = item.text;
  QWidget* c = MakeControl(d, w, item, d->self->widget);
  w->widget = c;
  // A right press or the menu key reaches the dialog as WM_CONTEXTMENU from
  // the control, as a control's own handling sends it to its parent on Windows.
  c->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(c, &QWidget::customContextMenuRequested, c, [d, w, c](const QPoint& at) {
    QPoint screen = c->mapToGlobal(at);
    DialogMessage(d, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w->handle), MAKELPARAM(screen.x(), screen.y()));
  });
  c->setGeometry(pixels);
  if (item.style & WS_DISABLED) {
    w->disabled = true;
    c->setEnabled(false);
  }
  if (!(item.style & WS_VISIBLE)) c->hide();
  SetFocusPolicy(w, c, previous);
  d->controls.push_back(w);
  return w;
}

// Where the template puts it on the screen's free area, or in its centre.
void PlaceDialog(QWidget* top, const qv::DlgTemplate& t, const DialogUnits& u) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  if (t.style & DS_CENTER) top->move(area.center() - QPoint(top->width() / 2, top->height() / 2));
  else top->move(area.topLeft() + QPoint(u.X(t.x), u.Y(t.y)));
}

Dialog* CreateDialog(const qv::DlgTemplate& t, DLGPROC proc) {
  Dialog* d = NewDialog(t, proc);
  QWidget* top = d->self->widget;
  DialogUnits u = SetDialogFont(top, t);
  d->baseX = u.baseX;
  d->baseY = u.baseY;
  top->setFixedSize(u.X(t.cx), u.Y(t.cy));
  QWidget* previous = nullptr;
  for (const qv::DlgItem& item : t.items)
    AddControl(d, item, QRect(u.X(item.x), u.Y(item.y), u.X(item.cx), u.Y(item.cy)), &previous);
  // Group boxes are drawn behind the controls that they frame.
  for (Window* w : d->controls)
    if (w->kind == Kind::kGroupBox) w->widget->lower();
  auto* keys = new KeyFilter(d);
  d->keys = keys;
  top->installEventFilter(keys);
  for (Window* w : d->controls) w->widget->installEventFilter(keys);
  PlaceDialog(top, t, u);
  return d;
}

QWidget* FirstFocusable(Dialog* d) {
  for (Window* w : d->controls)
    if ((w->style & WS_TABSTOP) && w->widget && !w->widget->isHidden() && !w->disabled &&
        w->widget->focusPolicy() != Qt::NoFocus)
      return w->widget;
  return nullptr;
}

void DestroyDialog(Dialog* d) {
  HWND h = d->self->handle;
  KillTimersOf(h);
  d->self->widget->hide();
  DialogMessage(d, WM_DESTROY, 0, 0);
  KillTimersOf(h);  // any that the procedure started while it went
  ForgetTrayIconsOf(h);
  // No notification may reach the procedure while the widgets go.
  for (Window* w : d->controls)
    if (w->widget) QObject::disconnect(w->widget, nullptr, nullptr, nullptr);
  delete d->self->widget.data();
  for (Window* w : d->controls) Unregister(w);
  Unregister(d->self);
  delete d;
}

}  // namespace

Window* AddControlAt(Dialog* d, const qv::DlgItem& item, const QRect& pixels) {
  QWidget* previous = nullptr;
  for (Window* c : d->controls)
    if ((c->style & WS_TABSTOP) && c->widget && c->widget->focusPolicy() == Qt::StrongFocus) previous = c->widget;
  Window* w = AddControl(d, item, pixels, &previous);
  if (w->kind == Kind::kGroupBox) w->widget->lower();
  if (d->keys) w->widget->installEventFilter(d->keys);
  // A window shown already shows its new child only when told to.
  if ((item.style & WS_VISIBLE) && d->self->widget->isVisible()) w->widget->show();
  return w;
}

void RemoveControl(Window* w) {
  Dialog* d = w->dialog;
  if (d) d->controls.erase(std::remove(d->controls.begin(), d->controls.end(), w), d->controls.end());
  if (w->widget) {
    QObject::disconnect(w->widget, nullptr, nullptr, nullptr);
    delete w->widget.data();
  }
  Unregister(w);
}

HWND ControlHandle(Dialog* d, int id) {
  for (Window* c : d->controls)
    if (c->id == LOWORD(id)) return c->handle;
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

}  // namespace qv::layer

using namespace qv::layer;

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templ, HWND, DLGPROC proc, LPARAM param) {
  if (!EnsureApp()) return -1;
  qv::DlgTemplate t;
  std::string error;
  if (!qv::ReadDialogTemplate(Script(), ResourceName(templ), &t, &error)) {
    fprintf(stderr, "%s: dialog %s: %s\n", program_invocation_short_name, ResourceName(templ).c_str(), error.c_str());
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
  // A modal dialog is shown once it is made, whatever its template says;
  // one ended while it was being made is never shown.
  if (!d->ended) {
    d->self->widget->show();
    d->self->widget->activateWindow();
    loop.exec();
  }
  // Only this dialog's loop is taken off: an inner one may have ended first.
  for (auto it = S().loops.begin(); it != S().loops.end(); ++it)
    if (it->id == d->loopId) {
      S().loops.erase(it);
      break;
    }
  INT_PTR result = d->result;
  DestroyDialog(d);
  return result;
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
  Window* w = Find(dlg);
  if (!w || w->kind != Kind::kDialog) return FALSE;
  Dialog* d = w->dialog;
  if (!d->ended) d->result = result;
  d->ended = true;
  // Hidden at once, as on Windows; destroyed when its loop has returned.
  if (d->self->widget) d->self->widget->hide();
  for (const Loop& l : S().loops)
    if (l.id == d->loopId) l.loop->exit(0);
  return TRUE;
}

HWND GetDlgItem(HWND dlg, int id) {
  Window* w = Find(dlg);
  if (!w || w->kind != Kind::kDialog) return nullptr;
  return ControlHandle(w->dialog, id);
}

int GetDlgCtrlID(HWND wnd) {
  Window* w = Find(wnd);
  return w && w->kind != Kind::kDialog ? w->id : 0;
}

UINT IsDlgButtonChecked(HWND dlg, int id) { return static_cast<UINT>(Send(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0)); }

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND h = GetDlgItem(dlg, id);
  if (!h) return FALSE;
  Send(h, BM_SETCHECK, check, 0);
  return TRUE;
}
