// The layer's list view control in-process, on Qt's offscreen platform: the
// rules window's template (its control 301) with a procedure of the test's,
// through the messages a program sends and as a user presses the header.
#include <gtest/gtest.h>

#include <string.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "tests/qt/dialog_fixture.h"

namespace {

using namespace qvtest;

const int kList = 301;

struct Notice {
  UINT code;
  int item, subItem;
};

struct ListRun {
  std::function<void(HWND)> body;
  std::vector<Notice> notices;
} * run;

INT_PTR CALLBACK Proc(HWND h, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) {
    QTimer::singleShot(0, [h] {
      run->body(h);
      EndDialog(h, 1);
    });
    return TRUE;
  }
  if (m == WM_NOTIFY) {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(l);
    EXPECT_EQ(hdr->idFrom, static_cast<UINT_PTR>(kList));
    EXPECT_EQ(hdr->hwndFrom, GetDlgItem(h, kList));
    // NMITEMACTIVATE begins as NMLISTVIEW does.
    const NMLISTVIEW* nm = reinterpret_cast<const NMLISTVIEW*>(l);
    run->notices.push_back({hdr->code, nm->iItem, nm->iSubItem});
    return TRUE;
  }
  return FALSE;
}

void RunList(ListRun& r) {
  run = &r;
  EXPECT_EQ(DialogBoxParamA(kInst, "RULES", nullptr, Proc, 0), 1);
  run = nullptr;
}

LRESULT Send(HWND h, UINT msg, WPARAM wp, const void* lp) {
  return SendDlgItemMessageA(h, kList, msg, wp, reinterpret_cast<LPARAM>(lp));
}

void AddColumns(HWND h, const std::vector<const char*>& names) {
  for (size_t i = 0; i < names.size(); i++) {
    LVCOLUMNA c;
    memset(&c, 0, sizeof c);
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.cx = 40;
    c.pszText = const_cast<char*>(names[i]);
    EXPECT_EQ(Send(h, LVM_INSERTCOLUMNA, i, &c), static_cast<LRESULT>(i));
  }
}

LRESULT AddRow(HWND h, const std::vector<std::string>& cells, LPARAM param, int at = 1 << 30) {
  LVITEMA it;
  memset(&it, 0, sizeof it);
  it.mask = LVIF_TEXT | LVIF_PARAM;
  it.iItem = at;
  it.pszText = const_cast<char*>(cells[0].c_str());
  it.lParam = param;
  LRESULT row = Send(h, LVM_INSERTITEMA, 0, &it);
  for (size_t c = 1; c < cells.size(); c++) {
    it.iSubItem = static_cast<int>(c);
    it.pszText = const_cast<char*>(cells[c].c_str());
    EXPECT_EQ(Send(h, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), &it), TRUE);
  }
  return row;
}

std::string Text(HWND h, int row, int column, int room = 512) {
  std::vector<char> buf(static_cast<size_t>(room) + 1, 'x');
  LVITEMA it;
  memset(&it, 0, sizeof it);
  it.iSubItem = column;
  it.pszText = buf.data();
  it.cchTextMax = room;
  LRESULT n = Send(h, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), &it);
  EXPECT_EQ(n, static_cast<LRESULT>(strlen(buf.data())));
  return buf.data();
}

LPARAM Param(HWND h, int row) {
  LVITEMA it;
  memset(&it, 0, sizeof it);
  it.mask = LVIF_PARAM;
  it.iItem = row;
  EXPECT_EQ(Send(h, LVM_GETITEMA, 0, &it), TRUE);
  return it.lParam;
}

void SetSelected(HWND h, int row, bool on) {
  LVITEMA it;
  memset(&it, 0, sizeof it);
  it.stateMask = LVIS_SELECTED;
  it.state = on ? LVIS_SELECTED : 0;
  Send(h, LVM_SETITEMSTATE, static_cast<WPARAM>(row), &it);
}

LRESULT Selected(HWND h) {
  return Send(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), reinterpret_cast<void*>(LVNI_SELECTED));
}

// The one list view of the rules window on the screen.
QTreeWidget* View(HWND) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QStringLiteral("Quorvane rules") && !w->isHidden()) return w->findChild<QTreeWidget*>();
  return nullptr;
}

TEST(ListView, RowsOfCellsWithTheOwnersNumbers) {
  ListRun r;
  r.body = [](HWND h) {
    AddColumns(h, {"Program", "Folder", "State"});
    struct Case {
      std::vector<std::string> cells;
      LPARAM param;
      int at;  // where it is put; it then is there
    } cases[] = {
        {{"zeta", "/usr/bin", "1 held"}, 7, 0},
        {{"\xc3\xa9t\xc3\xa9", "/opt/a&b", "not running"}, -2, 0},  // bytes as given, '&' as is
        {{"mid", "", ""}, static_cast<LPARAM>(~static_cast<uintptr_t>(0) >> 1), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(AddRow(h, c.cells, c.param, c.at), c.at);
    EXPECT_EQ(Send(h, LVM_GETITEMCOUNT, 0, nullptr), 3);
    const int order[] = {1, 2, 0};
    for (int row = 0; row < 3; row++) {
      const Case& c = cases[order[row]];
      for (int col = 0; col < 3; col++) EXPECT_EQ(Text(h, row, col), c.cells[static_cast<size_t>(col)]);
      EXPECT_EQ(Param(h, row), c.param);
    }
    EXPECT_EQ(Text(h, 2, 1, 5), "/usr") << "cut to the room given, and ended";
    EXPECT_EQ(Send(h, LVM_GETITEMTEXTA, 3, nullptr), 0) << "no such row";
    // The header shows the columns' names.
    QTreeWidget* view = View(h);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->header()->isHidden());
    ASSERT_EQ(view->columnCount(), 3);
    EXPECT_EQ(view->headerItem()->text(0), QStringLiteral("Program"));
    EXPECT_EQ(view->headerItem()->text(2), QStringLiteral("State"));

    // One row selected at a time (LVS_SINGLESEL).
    EXPECT_EQ(Selected(h), -1);
    SetSelected(h, 1, true);
    EXPECT_EQ(Selected(h), 1);
    SetSelected(h, 2, true);
    EXPECT_EQ(Selected(h), 2);
    EXPECT_EQ(Send(h, LVM_GETNEXTITEM, 2, reinterpret_cast<void*>(LVNI_SELECTED)), -1);
    EXPECT_EQ(Send(h, LVM_GETITEMSTATE, 1, reinterpret_cast<void*>(LVIS_SELECTED)), 0);
    SetSelected(h, 2, false);
    EXPECT_EQ(Selected(h), -1);
    EXPECT_EQ(Send(h, LVM_DELETEALLITEMS, 0, nullptr), TRUE);
    EXPECT_EQ(Send(h, LVM_GETITEMCOUNT, 0, nullptr), 0);
  };
  RunList(r);
  for (const Notice& n : r.notices) EXPECT_NE(n.code, LVN_ITEMCHANGED) << "the program's own changes are not told";
}

// Sized to the widest text, or to the header where that is wider; the last
// column with LVSCW_AUTOSIZE_USEHEADER to the list's edge; every column as
// wide as the user drags it, and scrolled to across.
TEST(ListView, ColumnsFitTheirTextsAndScrollAcross) {
  ListRun r;
  r.body = [](HWND h) {
    AddColumns(h, {"Program", "A rather long header", "State"});
    const std::string longName(120, 'n');
    const std::string longState =
        "0 of 3 held: 1 not pinned yet, 1 another user's, 1 outside its control group's processors";
    AddRow(h, {longName, "x", "1 held"}, 0);
    AddRow(h, {"p", "y", longState}, 1);
    QTreeWidget* view = View(h);
    ASSERT_NE(view, nullptr);
    QFontMetrics fm(view->font());
    auto width = [h](int c) { return static_cast<int>(Send(h, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), nullptr)); };
    auto set = [h](int c, int how) {
      return Send(h, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), reinterpret_cast<void*>(static_cast<intptr_t>(how)));
    };
    EXPECT_EQ(width(0), 40);
    EXPECT_EQ(set(0, LVSCW_AUTOSIZE_USEHEADER), TRUE);
    EXPECT_GE(width(0), fm.horizontalAdvance(QString::fromStdString(longName)));
    EXPECT_EQ(set(1, LVSCW_AUTOSIZE), TRUE);
    EXPECT_LT(width(1), fm.horizontalAdvance(QStringLiteral("A rather long header"))) << "the texts alone";
    EXPECT_EQ(set(1, LVSCW_AUTOSIZE_USEHEADER), TRUE);
    EXPECT_GE(width(1), fm.horizontalAdvance(QStringLiteral("A rather long header")));
    EXPECT_EQ(set(2, LVSCW_AUTOSIZE), TRUE);
    EXPECT_GE(width(2), fm.horizontalAdvance(QString::fromStdString(longState)));
    EXPECT_EQ(set(2, 30), TRUE);
    EXPECT_EQ(width(2), 30);
    EXPECT_EQ(set(5, 30), FALSE) << "no such column";

    // The columns are wider than the list: the scroll bar reaches the last one's end.
    QCoreApplication::processEvents();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    int right = view->header()->sectionViewportPosition(2) + width(2);
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(right, view->viewport()->width() + 1);
    EXPECT_GE(right, view->viewport()->width() - 1);

    // A user drags a column's edge.
    EXPECT_EQ(view->header()->sectionResizeMode(1), QHeaderView::Interactive);
    view->horizontalScrollBar()->setValue(0);
    set(0, 50);
    set(1, 50);
    set(2, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_EQ(width(2), view->viewport()->width() - 100) << "the last one to the edge";
  };
  RunList(r);
}

int CALLBACK ByName(LPARAM a, LPARAM b, LPARAM sort) {
  static const char* const names[] = {"beta", "Alpha", "gamma", "alpha2"};
  int c = qstricmp(names[a], names[b]);
  return sort ? -c : c;
}

// A press on a header is told (LVN_COLUMNCLICK), and the rows stay as they
// are until the owner sorts them by its numbers; the selection goes with its
// row. A double press on a row is told as NM_DBLCLK.
TEST(ListView, HeaderPressesAreToldAndTheOwnerSorts) {
  ListRun r;
  std::vector<std::vector<std::string>> orders;
  r.body = [&orders](HWND h) {
    AddColumns(h, {"Program", "Folder"});
    const char* names[] = {"beta", "Alpha", "gamma", "alpha2"};
    for (LPARAM i = 0; i < 4; i++) AddRow(h, {names[i], std::to_string(i)}, i);
    SetSelected(h, 2, true);  // gamma
    QTreeWidget* view = View(h);
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    auto order = [h] {
      std::vector<std::string> out;
      for (int i = 0; i < 4; i++) out.push_back(Text(h, i, 0));
      return out;
    };
    orders.push_back(order());
    for (LPARAM down : {0, 1}) {
      EXPECT_EQ(Send(h, LVM_SORTITEMS, static_cast<WPARAM>(down), reinterpret_cast<void*>(ByName)), TRUE);
      orders.push_back(order());
      EXPECT_EQ(Text(h, static_cast<int>(Selected(h)), 0), "gamma");
    }
    view->scrollToTop();
    WaitFor([view] { return view->visualItemRect(view->topLevelItem(1)).isValid(); });
    QRect first = view->visualItemRect(view->topLevelItem(1));
    // As a user: the first press, then the second one, which Qt takes as the double.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(Selected(h), 1) << "the press selects";
  };
  RunList(r);
  using Order = std::vector<std::string>;
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[0], (Order{"beta", "Alpha", "gamma", "alpha2"})) << "the press alone sorts nothing";
  EXPECT_EQ(orders[1], (Order{"Alpha", "alpha2", "beta", "gamma"}));
  EXPECT_EQ(orders[2], (Order{"gamma", "beta", "alpha2", "Alpha"}));
  std::vector<Notice> told;
  bool changed = false;  // the user's press is told as a change
  for (const Notice& n : r.notices)
    if (n.code != LVN_ITEMCHANGED) told.push_back(n);
    else changed = changed || n.item == 1;
  EXPECT_TRUE(changed);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].code, LVN_COLUMNCLICK);
  EXPECT_EQ(told[0].item, -1);
  EXPECT_EQ(told[0].subItem, 1);
  EXPECT_EQ(told[1].code, NM_DBLCLK);
  EXPECT_EQ(told[1].item, 1);
}

}  // namespace
