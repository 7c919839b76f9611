// The tooltip control: a window of no widget of its own whose tools are
// other windows; each tool's text becomes its window's Qt tooltip, or is
// asked of the tool's owner each time it is shown.
#include <string.h>
#include <strings.h>

#include <QHelpEvent>
#include <QToolTip>

#include "platform/qt/layer.h"

namespace qv::layer {

namespace {

const char kAsker[] = "qv-tooltip-asker";

// A tool whose text is asked for: asked of its window each time Qt would
// show the tooltip, so that the text is what that window knows then.
class TextAsker : public QObject {
 public:
  TextAsker(QWidget* target, HWND tip, const TOOLINFOA& tool)
      : QObject(target), tip_(tip), owner_(tool.hwnd), id_(tool.uId), param_(tool.lParam) {
    setObjectName(kAsker);
    target->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* on, QEvent* e) override {
    if (e->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(e);
    NMTTDISPINFOA info;
    memset(&info, 0, sizeof info);
    info.hdr.hwndFrom = tip_;
    info.hdr.idFrom = id_;
    info.hdr.code = TTN_GETDISPINFOA;
    info.lpszText = info.szText;
    info.lParam = param_;
    SendMessageA(owner_, WM_NOTIFY, static_cast<WPARAM>(id_), reinterpret_cast<LPARAM>(&info));
    // A resource string (a number in place of a pointer) is not offered.
    const char* text = info.lpszText && !IS_INTRESOURCE(info.lpszText) ? info.lpszText : "";
    if (info.lpszText == info.szText) info.szText[sizeof info.szText - 1] = 0;
    if (!*text) {
      QToolTip::hideText();
      e->ignore();
    } else {
      QToolTip::showText(help->globalPos(), Local(text), static_cast<QWidget*>(on));
    }
    return true;
  }

 private:
  HWND tip_, owner_;
  UINT_PTR id_;
  LPARAM param_;
};

}  // namespace

LRESULT ToolTipMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  const auto* tool = reinterpret_cast<const TOOLINFOA*>(lp);
  switch (msg) {
    case TTM_ADDTOOLA:
    case TTM_DELTOOLA: {
      // A tool that is a part of a window is not offered: the tool must be
      // a window.
      if (!tool || tool->cbSize < offsetof(TOOLINFOA, lParam) || !(tool->uFlags & TTF_IDISHWND)) return FALSE;
      Window* target = Find(reinterpret_cast<HWND>(tool->uId));
      if (!target || !target->widget) return FALSE;
      delete target->widget->findChild<TextAsker*>(kAsker, Qt::FindDirectChildrenOnly);
      target->widget->setToolTip(QString());
      if (msg == TTM_DELTOOLA) return TRUE;
      // TTS_ALWAYSTIP: shown over an inactive window too. Qt shows none
      // there, and may count a dialog shown again just after it hid as
      // inactive while it has the focus.
      if (w->style & TTS_ALWAYSTIP) target->widget->window()->setAttribute(Qt::WA_AlwaysShowToolTips);
      if (tool->lpszText == LPSTR_TEXTCALLBACKA) {
        new TextAsker(target->widget, w->handle, *tool);
        return TRUE;
      }
      target->widget->setToolTip(tool->lpszText ? Local(tool->lpszText) : QString());
      return TRUE;
    }
    case TTM_SETMAXTIPWIDTH:
      (void)wp;
      return -1;  // Qt wraps tooltips itself
  }
  return 0;
}

HWND MakeToolTip(DWORD style) {
  Window* tip = Register(Kind::kToolTip);
  tip->style = style;
  return tip->handle;
}

}  // namespace qv::layer
