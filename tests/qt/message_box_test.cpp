// The real message box over the real dialog, on Qt's offscreen platform,
// answered through the layer's test seam.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

#include "platform/linux/testing.h"

#include "tests/qt/dialog_fixture.h"

namespace {

using namespace qvtest;

// What a test saw of the real box while it was up, and how it answered.
struct BoxVisit {
  QvMessageBoxSeen seen{};
  std::string text, caption;
  QMessageBox* box = nullptr;
  QWidget* parent = nullptr;
  std::function<int(QMessageBox*)> answer;
  int visits = 0;
};

int Visit(const QvMessageBoxSeen* seen, void* context) {
  auto* v = static_cast<BoxVisit*>(context);
  ++v->visits;
  v->seen = *seen;
  v->text = seen->text;
  v->caption = seen->caption;
  v->box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  v->parent = v->box ? v->box->parentWidget() : nullptr;
  return v->box ? v->answer(v->box) : 0;
}

int ShowBox(BoxVisit& v, HWND owner, const char* text, const char* caption, UINT type) {
  QvAnswerMessageBoxes(Visit, &v);
  int r = MessageBoxA(owner, text, caption, type);
  QvAnswerMessageBoxes(nullptr, nullptr);
  return r;
}

TEST(MessageBox, RealBoxOverItsOwnerAnsweredByItsButtons) {
  DialogRun r;
  r.body = [](HWND h) {
    BoxVisit v;
    v.answer = [](QMessageBox* box) {
      EXPECT_EQ(QMessageBox::Question, box->icon());
      EXPECT_EQ(3, box->buttons().size());
      EXPECT_EQ(box->button(QMessageBox::No), box->defaultButton());  // MB_DEFBUTTON2
      EXPECT_TRUE(box->isVisible());
      return IDNO;
    };
    EXPECT_EQ(IDNO,
              ShowBox(v, h, "Keep the \xc3\xa9 rules?", "Quorvane", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(1, v.visits);
    EXPECT_EQ(h, v.seen.owner);
    EXPECT_EQ("Keep the \xc3\xa9 rules?", v.text);
    EXPECT_EQ("Quorvane", v.caption);
    EXPECT_EQ((UINT)(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2), v.seen.type);
    ASSERT_NE(nullptr, v.box);
    EXPECT_EQ(TopOf(h), v.parent);
  };
  RunDialog(r);
}

TEST(MessageBox, KeysOfTheRealBox) {
  struct Case {
    const char* name;
    UINT type;
    int key;
    int expected;
  } cases[] = {
      {"Return presses OK", MB_OK | MB_ICONERROR, Qt::Key_Return, IDOK},
      {"Escape answers OK alone", MB_OK, Qt::Key_Escape, IDOK},
      {"Escape is Cancel", MB_OKCANCEL, Qt::Key_Escape, IDCANCEL},
      {"Return presses the default", MB_RETRYCANCEL | MB_DEFBUTTON2, Qt::Key_Return, IDCANCEL},
      {"Return presses the first", MB_ABORTRETRYIGNORE, Qt::Key_Return, IDABORT},
  };
  for (const Case& c : cases) {
    BoxVisit v;
    int key = c.key;
    v.answer = [key](QMessageBox* box) {
      QTest::keyClick(box, static_cast<Qt::Key>(key));
      return 0;
    };
    EXPECT_EQ(c.expected, ShowBox(v, nullptr, "text", "caption", c.type)) << c.name;
    EXPECT_EQ(1, v.visits) << c.name;
  }
  // No box for a type that has no buttons.
  BoxVisit v;
  v.answer = [](QMessageBox*) { return IDOK; };
  EXPECT_EQ(0, ShowBox(v, nullptr, "text", "caption", 0xE));
  EXPECT_EQ(0, v.visits);
}

}  // namespace
