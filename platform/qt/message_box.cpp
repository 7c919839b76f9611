// Message boxes, modal over the whole application.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

#include "platform/qt/layer.h"

namespace qv::layer {
namespace {

// A button and its id; kChoices is indexed by the MB_ type number, so its rows must stay in that
// order.
struct Choice {
  QMessageBox::StandardButton button;
  int id;
};

// The buttons of each MB_ type, in their order on the box.
const std::vector<Choice> kChoices[] = {
    {{QMessageBox::Ok, IDOK}},
    {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}},
    {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}},
    {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}},
    {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}},
    {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}},
};

// Each button on the box with the id that it answers.
using Buttons = std::vector<std::pair<QAbstractButton*, int>>;

// A type without one of these four icons leaves the box with none.
void SetIcon(QMessageBox& box, UINT type) {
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
}

// The kind must already be known to lie within kChoices, as MessageBoxA checks.
Buttons AddButtons(QMessageBox& box, UINT type) {
  UINT kind = type & MB_TYPEMASK;
  Buttons buttons;
  for (const Choice& c : kChoices[kind]) buttons.push_back({box.addButton(c.button), c.id});
  // The second button's flag is 0x100, which gives index 1; an index past the last button falls
  // back to the first.
  size_t def = (type & MB_DEFMASK) >> 8;
  box.setDefaultButton(static_cast<QPushButton*>(buttons[def < buttons.size() ? def : 0].first));
  // Escape (and the close box) answer Cancel where there is one, and OK alone.
  for (auto& b : buttons)
    if (b.second == IDCANCEL || (kind == MB_OK && b.second == IDOK)) box.setEscapeButton(b.first);
  return buttons;
}

// A test's answerer, once the box runs, sees what it shows and presses its pick.
void LetTestAnswer(QMessageBox& box, const Buttons& buttons, HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // The zero timer fires only once exec runs the event loop. The box and the buttons are captured
  // by reference, so both must live until exec returns; the strings are copied. An id that matches
  // no button presses nothing, and the box stays open.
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

}  // namespace
}  // namespace qv::layer

using namespace qv::layer;

// Blocks until the box is answered and returns the id of the button; 0 means that no box was
// shown.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  UINT kind = type & MB_TYPEMASK;
  if (kind >= sizeof kChoices / sizeof kChoices[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!EnsureApp()) return 0;

  Window* o = Find(owner);
  // The owner may be a control, so its top-level window becomes the parent; an unknown owner
  // leaves the box without one.
  QMessageBox box(o && o->widget ? o->widget->window() : nullptr);
  box.setWindowTitle(caption ? Local(caption) : QStringLiteral("Error"));
  box.setText(Local(text ? text : ""));
  // Text that looks like markup is shown as it stands.
  box.setTextFormat(Qt::PlainText);
  SetIcon(box, type);
  Buttons buttons = AddButtons(box, type);
  box.setWindowModality(Qt::ApplicationModal);

  if (S().boxAnswer) LetTestAnswer(box, buttons, owner, text, caption, type);
  box.exec();
  for (auto& b : buttons)
    if (b.first == box.clickedButton()) return b.second;
  // Reached when the box closed with none of its buttons clicked; the answer is then Cancel even
  // for a type that has no such button.
  return kind == MB_OK ? IDOK : IDCANCEL;
}

// Applies to boxes opened from now on; a null answer leaves them to the user again.
void QvAnswerMessageBoxes(QvMessageBoxAnswer answer, void* context) {
  S().boxAnswer = answer;
  S().boxContext = context;
}
