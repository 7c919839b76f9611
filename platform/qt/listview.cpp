// The list view control (WC_LISTVIEWA) in report view: a header of
// columns over rows of texts, each row with its owner's number (lParam).
// As on Windows, the control itself never reorders its rows: a press on a
// header is told to the owner (LVN_COLUMNCLICK), who sorts with its own
// comparison (LVM_SORTITEMS), so paths keep the order the owner gives them.
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/qt/layer.h"

namespace qv::layer {
namespace {

const int kBytes = Qt::UserRole + 1;  // a cell's text as given, which its shown text may not keep
const int kParam = Qt::UserRole;      // the row's lParam, on its first cell

class ListView : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  DWORD extended = 0;  // LVM_SETEXTENDEDLISTVIEWSTYLE
  // The viewport's width, also before the first show has laid it out.
  int ListWidth() const {
    int width = maximumViewportSize().width();
    if (verticalScrollBar()->isVisible()) width -= verticalScrollBar()->width();
    return width;
  }

  // The widest of the column's cells as the view draws them.
  int ContentWidth(int column) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = 0;
    for (int i = 0; i < topLevelItemCount(); i++) {
      QModelIndex at = indexFromItem(topLevelItem(i), column);
      widest = std::max(widest, itemDelegateForIndex(at)->sizeHint(option, at).width());
    }
    return widest;
  }
};

QByteArray CellBytes(QTreeWidgetItem* item, int column) { return item->data(column, kBytes).toByteArray(); }

void SetCell(QTreeWidgetItem* item, int column, const char* text) {
  QByteArray bytes(text ? text : "");
  item->setText(column, QString::fromLocal8Bit(bytes));
  item->setData(column, kBytes, bytes);
}

// Copies as much as fits, always ended; the count of bytes copied.
LRESULT CopyOut(const QByteArray& bytes, char* out, int room) {
  if (!out || room <= 0) return 0;
  int n = std::min<int>(static_cast<int>(bytes.size()), room - 1);
  memcpy(out, bytes.constData(), static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

// While the layer itself changes the selection, its owner hears nothing.
struct Quiet {
  explicit Quiet(Window* w) : w_(w) { ++w_->selectionGuard; }
  ~Quiet() { --w_->selectionGuard; }
  Window* w_;
};

LRESULT InsertColumn(ListView* v, int at, const LVCOLUMNA* c) {
  if (!c) return -1;
  int n = v->columnCount();
  // A new list has one column of Qt's own and no header text: the first given replaces it.
  bool fresh = v->headerItem()->data(0, kBytes).isNull() && n <= 1;
  if (fresh) n = 0;
  at = std::clamp(at, 0, n);
  v->setColumnCount(n + 1);
  // Everything right of the new column moves one on.
  auto shift = [&](QTreeWidgetItem* item) {
    for (int col = n; col > at; col--) {
      item->setText(col, item->text(col - 1));
      item->setData(col, kBytes, item->data(col - 1, kBytes));
    }
    SetCell(item, at, "");
  };
  shift(v->headerItem());
  for (int i = 0; i < v->topLevelItemCount(); i++) shift(v->topLevelItem(i));
  SetCell(v->headerItem(), at, (c->mask & LVCF_TEXT) ? c->pszText : "");
  if (c->mask & LVCF_WIDTH) v->header()->resizeSection(at, std::max(0, c->cx));
  return at;
}

LRESULT SetColumnWidth(ListView* v, int column, int cx) {
  if (column < 0 || column >= v->columnCount()) return FALSE;
  QHeaderView* h = v->header();
  if (cx == LVSCW_AUTOSIZE) {
    cx = v->ContentWidth(column);
  } else if (cx == LVSCW_AUTOSIZE_USEHEADER) {
    if (column == v->columnCount() - 1) cx = v->ListWidth() - h->sectionPosition(column);
    else cx = std::max(v->ContentWidth(column), h->sectionSizeHint(column));
  }
  if (cx < 0) return FALSE;
  h->resizeSection(column, cx);
  return TRUE;
}

QTreeWidgetItem* Row(ListView* v, WPARAM wp) {
  int i = static_cast<int>(static_cast<INT_PTR>(wp));
  return i >= 0 && i < v->topLevelItemCount() ? v->topLevelItem(i) : nullptr;
}

void Select(Window* w, ListView* v, QTreeWidgetItem* item, bool on) {
  Quiet quiet(w);
  QModelIndex at = v->indexFromItem(item, 0);
  auto how = QItemSelectionModel::Rows |
             (on ? ((w->style & LVS_SINGLESEL) ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                 : QItemSelectionModel::Deselect);
  v->selectionModel()->select(at, how);
}

UINT StateOf(ListView* v, QTreeWidgetItem* item) {
  return (item->isSelected() ? LVIS_SELECTED : 0) | (v->currentItem() == item ? LVIS_FOCUSED : 0);
}

void SetState(Window* w, ListView* v, QTreeWidgetItem* item, const LVITEMA* it) {
  if (it->stateMask & LVIS_SELECTED) Select(w, v, item, (it->state & LVIS_SELECTED) != 0);
  if (it->stateMask & LVIS_FOCUSED) {
    Quiet quiet(w);
    if (it->state & LVIS_FOCUSED)
      v->selectionModel()->setCurrentIndex(v->indexFromItem(item, 0), QItemSelectionModel::NoUpdate);
    else if (v->currentItem() == item)
      v->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
}

LRESULT InsertItem(Window* w, ListView* v, const LVITEMA* it) {
  if (!it || it->iSubItem != 0) return -1;
  int at = std::clamp(it->iItem, 0, v->topLevelItemCount());
  auto* item = new QTreeWidgetItem;
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
  for (int col = 0; col < v->columnCount(); col++) SetCell(item, col, "");
  if ((it->mask & LVIF_TEXT) && it->pszText != LPSTR_TEXTCALLBACKA) SetCell(item, 0, it->pszText);
  item->setData(0, kParam, QVariant::fromValue<qlonglong>((it->mask & LVIF_PARAM) ? it->lParam : 0));
  {
    Quiet quiet(w);
    v->insertTopLevelItem(at, item);
  }
  if (it->mask & LVIF_STATE) SetState(w, v, item, it);
  return at;
}

LRESULT GetItem(ListView* v, LVITEMA* it) {
  QTreeWidgetItem* item = it ? Row(v, static_cast<WPARAM>(it->iItem)) : nullptr;
  if (!item || it->iSubItem < 0 || it->iSubItem >= std::max(1, v->columnCount())) return FALSE;
  if (it->mask & LVIF_TEXT) CopyOut(CellBytes(item, it->iSubItem), it->pszText, it->cchTextMax);
  if (it->mask & LVIF_PARAM) it->lParam = static_cast<LPARAM>(item->data(0, kParam).toLongLong());
  if (it->mask & LVIF_STATE) it->state = StateOf(v, item) & it->stateMask;
  return TRUE;
}

LRESULT SetItem(Window* w, ListView* v, const LVITEMA* it) {
  QTreeWidgetItem* item = it ? Row(v, static_cast<WPARAM>(it->iItem)) : nullptr;
  if (!item || it->iSubItem < 0 || it->iSubItem >= std::max(1, v->columnCount())) return FALSE;
  if ((it->mask & LVIF_TEXT) && it->pszText != LPSTR_TEXTCALLBACKA) SetCell(item, it->iSubItem, it->pszText);
  if (it->mask & LVIF_PARAM) item->setData(0, kParam, QVariant::fromValue<qlonglong>(it->lParam));
  if (it->mask & LVIF_STATE) SetState(w, v, item, it);
  return TRUE;
}

LRESULT NextItem(ListView* v, int start, UINT flags) {
  int n = v->topLevelItemCount();
  for (int i = std::max(start + 1, 0); i < n; i++) {
    UINT state = StateOf(v, v->topLevelItem(i));
    if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

// The rows in the owner's order, by their lParams; a stable sort, so that
// rows the owner finds equal stay as they were. Selection and focus stay
// with their rows.
LRESULT SortItems(Window* w, ListView* v, LPARAM sort, PFNLVCOMPARE compare) {
  if (!compare) return FALSE;
  Quiet quiet(w);
  QTreeWidgetItem* current = v->currentItem();
  const QList<QTreeWidgetItem*> selected = v->selectedItems();
  std::vector<QTreeWidgetItem*> rows;
  while (v->topLevelItemCount() > 0) rows.push_back(v->takeTopLevelItem(0));
  auto param = [](QTreeWidgetItem* item) { return static_cast<LPARAM>(item->data(0, kParam).toLongLong()); };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return compare(param(a), param(b), sort) < 0; });
  for (QTreeWidgetItem* item : rows) v->addTopLevelItem(item);
  if (current) v->selectionModel()->setCurrentIndex(v->indexFromItem(current, 0), QItemSelectionModel::NoUpdate);
  for (QTreeWidgetItem* item : selected)
    v->selectionModel()->select(v->indexFromItem(item, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  return TRUE;
}

void Notify(Dialog* d, Window* w, NMHDR* hdr, UINT code) {
  hdr->hwndFrom = w->handle;
  hdr->idFrom = static_cast<UINT_PTR>(w->id);
  hdr->code = code;
  DialogMessage(d, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(hdr));
}

}  // namespace

QWidget* MakeListView(Dialog* d, Window* w, const qv::DlgItem& item, QWidget* parent) {
  auto* v = new ListView(parent);
  v->setRootIsDecorated(false);
  v->setItemsExpandable(false);
  v->setUniformRowHeights(true);
  v->setAllColumnsShowFocus(true);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode((item.style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
  v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  v->setSortingEnabled(false);
  v->setColumnCount(1);
  v->setHeaderHidden(false);
  QHeaderView* h = v->header();
  h->setStretchLastSection(false);
  h->setSectionsMovable(false);
  h->setSectionResizeMode(QHeaderView::Interactive);
  h->setSectionsClickable(!(item.style & LVS_NOSORTHEADER));
  if (!(item.style & WS_BORDER) && !(item.exstyle & WS_EX_CLIENTEDGE)) v->setFrameShape(QFrame::NoFrame);
  QObject::connect(h, &QHeaderView::sectionClicked, v, [d, w](int column) {
    NMLISTVIEW nm;
    memset(&nm, 0, sizeof nm);
    nm.iItem = -1;
    nm.iSubItem = column;
    Notify(d, w, &nm.hdr, LVN_COLUMNCLICK);
  });
  QObject::connect(v, &QTreeWidget::itemDoubleClicked, v, [d, w, v](QTreeWidgetItem* row, int column) {
    NMITEMACTIVATE nm;
    memset(&nm, 0, sizeof nm);
    nm.iItem = v->indexOfTopLevelItem(row);
    nm.iSubItem = column;
    Notify(d, w, &nm.hdr, NM_DBLCLK);
  });
  QObject::connect(v, &QTreeWidget::itemSelectionChanged, v, [d, w, v] {
    if (w->selectionGuard) return;
    NMLISTVIEW nm;
    memset(&nm, 0, sizeof nm);
    QTreeWidgetItem* current = v->currentItem();
    nm.iItem = current ? v->indexOfTopLevelItem(current) : -1;
    nm.uChanged = LVIF_STATE;
    nm.uNewState = current ? StateOf(v, current) : 0;
    if (current) nm.lParam = static_cast<LPARAM>(current->data(0, kParam).toLongLong());
    Notify(d, w, &nm.hdr, LVN_ITEMCHANGED);
  });
  return v;
}

LRESULT ListViewMessage(Window* w, QWidget* widget, UINT msg, WPARAM wp, LPARAM lp) {
  auto* v = static_cast<ListView*>(widget);
  auto* it = reinterpret_cast<LVITEMA*>(lp);
  switch (msg) {
    case LVM_INSERTCOLUMNA:
      return InsertColumn(v, static_cast<int>(wp), reinterpret_cast<const LVCOLUMNA*>(lp));
    case LVM_SETCOLUMNWIDTH:
      return SetColumnWidth(v, static_cast<int>(wp), static_cast<int>(static_cast<short>(LOWORD(lp))));
    case LVM_GETCOLUMNWIDTH:
      return static_cast<int>(wp) < v->columnCount() ? v->header()->sectionSize(static_cast<int>(wp)) : 0;
    case LVM_INSERTITEMA:
      return InsertItem(w, v, it);
    case LVM_SETITEMTEXTA: {
      QTreeWidgetItem* item = Row(v, wp);
      if (!item || !it || it->iSubItem < 0 || it->iSubItem >= v->columnCount()) return FALSE;
      SetCell(item, it->iSubItem, it->pszText == LPSTR_TEXTCALLBACKA ? "" : it->pszText);
      return TRUE;
    }
    case LVM_GETITEMTEXTA: {
      QTreeWidgetItem* item = Row(v, wp);
      if (!item || !it || it->iSubItem < 0 || it->iSubItem >= v->columnCount()) return 0;
      return CopyOut(CellBytes(item, it->iSubItem), it->pszText, it->cchTextMax);
    }
    case LVM_GETITEMA:
      return GetItem(v, it);
    case LVM_SETITEMA:
      return SetItem(w, v, it);
    case LVM_GETITEMCOUNT:
      return v->topLevelItemCount();
    case LVM_DELETEITEM: {
      QTreeWidgetItem* item = Row(v, wp);
      if (!item) return FALSE;
      Quiet quiet(w);
      delete item;
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      Quiet quiet(w);
      v->clear();
      return TRUE;
    }
    case LVM_GETNEXTITEM:
      return NextItem(v, static_cast<int>(static_cast<INT_PTR>(wp)), static_cast<UINT>(LOWORD(lp)));
    case LVM_SETITEMSTATE: {
      if (!it) return FALSE;
      if (static_cast<INT_PTR>(wp) == -1) {
        for (int i = 0; i < v->topLevelItemCount(); i++) SetState(w, v, v->topLevelItem(i), it);
        return TRUE;
      }
      QTreeWidgetItem* item = Row(v, wp);
      if (!item) return FALSE;
      SetState(w, v, item, it);
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      QTreeWidgetItem* item = Row(v, wp);
      return item ? StateOf(v, item) & static_cast<UINT>(lp) : 0;
    }
    case LVM_GETSTRINGWIDTHA:
      return lp ? QFontMetrics(v->font()).horizontalAdvance(QString::fromLocal8Bit(reinterpret_cast<const char*>(lp)))
                : 0;
    case LVM_ENSUREVISIBLE:
      if (QTreeWidgetItem* item = Row(v, wp)) v->scrollToItem(item);
      return TRUE;
    case LVM_SORTITEMS:
      return SortItems(w, v, static_cast<LPARAM>(wp), reinterpret_cast<PFNLVCOMPARE>(lp));
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // Rows are always selected whole here; the styles are kept to be read back.
      DWORD old = v->extended, mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
      v->extended = (old & ~mask) | (static_cast<DWORD>(lp) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return v->extended;
    default:
      return 0;
  }
}

}  // namespace qv::layer
