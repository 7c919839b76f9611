// The controls of a dialog: push buttons, checkboxes, group boxes, list
// boxes, edit boxes and static texts (list views in listview.cpp), made from their template items, and
// their messages.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "platform/ascii.h"
#include "platform/qt/layer.h"

namespace qv::layer {
namespace {

// A list box scrolls sideways as far as its horizontal extent asks, and at
// least as far as Qt finds its entries wide, so that no entry is cut off.
class ListBox : public QListWidget {
 public:
  using QListWidget::QListWidget;
  int extent = 0;  // LB_SETHORIZONTALEXTENT, in pixels
  // LBS_USETABSTOPS: where each tab of an entry moves its text on to, in
  // dialog units; none set, every 32 units, as on Windows.
  std::vector<int> stops;
  void Refit() { doItemsLayout(); }
  void ForgetTyped() { typed_.clear(); }

  // As the system's list box: the letters typed in a short while are one
  // text, which selects the next row that begins with it; with none, the
  // selection stays where it was (Qt's own search may land elsewhere).
  void keyboardSearch(const QString& search) override {
    bool fresh = !typedAt_.isValid() || typedAt_.restart() > QApplication::keyboardInputInterval();
    if (!typedAt_.isValid()) typedAt_.start();
    if (fresh) typed_.clear();
    if (search.isEmpty()) {
      typed_.clear();
      return;
    }
    typed_ += search.toLocal8Bit();
    int n = count();
    QList<QListWidgetItem*> selected = selectedItems();
    int current = selected.isEmpty() ? -1 : row(selected.first());
    // A new text looks past the current row; a longer one may keep it.
    int from = current < 0 ? 0 : typed_.size() == search.toLocal8Bit().size() ? current + 1 : current;
    for (int i = 0; i < n; ++i) {
      int at = (from + i) % n;
      if (BeginsIgnoringAsciiCase(at)) {
        setCurrentRow(at, QItemSelectionModel::ClearAndSelect);
        scrollToItem(item(at));
        return;
      }
    }
  }

 protected:
  // Widened before Qt sets the scroll range from it.
  void updateGeometries() override {
    QSize contents = contentsSize();
    if (extent > contents.width()) resizeContents(extent, contents.height());
    QListWidget::updateGeometries();
  }

 private:
  bool BeginsIgnoringAsciiCase(int index) const {
    QByteArray entry = item(index)->data(Qt::UserRole + 1).toByteArray();
    if (entry.size() < typed_.size()) return false;
    for (int i = 0; i < typed_.size(); ++i)
      if (FoldAscii(entry[i]) != FoldAscii(typed_[i])) return false;
    return true;
  }

  QByteArray typed_;
  QElapsedTimer typedAt_;
};

// The text of an entry of a list with tab stops: each tab moves the rest to
// the next stop, as Windows draws it.
class TabStops : public QStyledItemDelegate {
 public:
  TabStops(ListBox* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem plain(option);
    initStyleOption(&plain, index);
    const QStringList parts = plain.text.split('\t');
    plain.text.clear();
    QStyle* style = list_->style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, list_);
    painter->save();
    painter->setPen(
        plain.palette.color((plain.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &plain, list_);
    int x = area.left();
    for (int i = 0; i < parts.size(); i++) {
      if (i > 0) x = std::max(x, area.left() + StopAfter(x - area.left()));
      painter->drawText(QRect(x, area.top(), area.right() - x + 1 + 10000, area.height()),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
      x += plain.fontMetrics.horizontalAdvance(parts[i]);
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QStringList parts = index.data(Qt::DisplayRole).toString().split('\t');
    QFontMetrics metrics(list_->font());
    int x = 0;
    for (int i = 0; i < parts.size(); i++) {
      if (i > 0) x = StopAfter(x);
      x += metrics.horizontalAdvance(parts[i]);
    }
    size.setWidth(x + 8);
    return size;
  }

 private:
  // The first stop past x pixels (from the text's left edge).
  int StopAfter(int x) const {
    const double unit = QFontMetrics(list_->font()).averageCharWidth() / 4.0;
    for (int stop : list_->stops)
      if (stop * unit > x) return static_cast<int>(stop * unit);
    const double every = (list_->stops.size() == 1 ? list_->stops[0] : 32) * unit;
    int last = list_->stops.size() > 1 ? static_cast<int>(list_->stops.back() * unit) : 0;
    if (every <= 0) return x + 1;
    int n = static_cast<int>((x - last) / every) + 1;
    return last + static_cast<int>(n * every);
  }
  ListBox* list_;
};

// An entry's bytes as they were given, which its shown text may not keep.
QByteArray EntryBytes(QListWidget* l, int index) { return l->item(index)->data(Qt::UserRole + 1).toByteArray(); }

// Sorted position for a new entry: after every entry that is not greater,
// comparing ASCII letters without case.
int SortedPosition(QListWidget* list, const QByteArray& text) {
  int lo = 0, hi = list->count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    QByteArray other = EntryBytes(list, mid);
    if (qstricmp(other.constData(), text.constData()) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Only ASCII letters fold: other bytes of a name are compared as they are.
bool SameIgnoringAsciiCase(const QByteArray& a, const char* b) {
  size_t n = strlen(b);
  if (static_cast<size_t>(a.size()) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (FoldAscii(a[static_cast<int>(i)]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// ---------------------------------------------------------------- list box and buttons

// While the layer itself changes a list box's selection, its owner hears nothing.
class QuietSelection {
 public:
  explicit QuietSelection(Window* w) : w_(w) { ++w_->selectionGuard; }
  ~QuietSelection() { --w_->selectionGuard; }
  QuietSelection(const QuietSelection&) = delete;
  QuietSelection& operator=(const QuietSelection&) = delete;

 private:
  Window* w_;
};

LRESULT AddString(Window* w, QListWidget* l, const char* s) {
  QByteArray bytes(s ? s : "");
  int pos = (w->style & LBS_SORT) ? SortedPosition(l, bytes) : l->count();
  auto* item = new QListWidgetItem(QString::fromLocal8Bit(bytes));
  item->setData(Qt::UserRole, QVariant::fromValue<uint>(0));
  item->setData(Qt::UserRole + 1, bytes);
  QuietSelection quiet(w);
  l->insertItem(pos, item);
  return pos;
}

// Ignoring the case of ASCII letters, from the entry after `after` to the end
// and round again, as Windows searches.
LRESULT FindStringExact(QListWidget* l, int after, const char* s) {
  int n = l->count();
  int from = after >= 0 && after < n ? after + 1 : 0;
  for (int i = 0; i < n; ++i) {
    int at = (from + i) % n;
    if (SameIgnoringAsciiCase(EntryBytes(l, at), s ? s : "")) return at;
  }
  return LB_ERR;
}

LRESULT GetText(QListWidget* l, int index, char* out) {
  QByteArray bytes = EntryBytes(l, index);
  if (out) memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
  return bytes.size();
}

LRESULT SetCurSel(Window* w, QListWidget* l, int index, bool valid) {
  QuietSelection quiet(w);
  static_cast<ListBox*>(l)->ForgetTyped();  // the owner moved it: typing starts afresh
  if (valid) {
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    l->scrollToItem(l->item(index));
  } else {
    l->clearSelection();
  }
  return valid ? index : LB_ERR;
}

LRESULT ResetContent(Window* w, QListWidget* l) {
  {
    QuietSelection quiet(w);
    l->clear();
    static_cast<ListBox*>(l)->ForgetTyped();
  }
  // A new content starts at the left edge, not where the old one was left.
  l->horizontalScrollBar()->setValue(0);
  return 0;
}

LRESULT SetHorizontalExtent(QListWidget* l, WPARAM pixels) {
  auto* box = static_cast<ListBox*>(l);
  box->extent = static_cast<int>(std::min<WPARAM>(pixels, std::numeric_limits<int>::max()));
  box->Refit();
  return 0;
}

LRESULT HorizontalScroll(QListWidget* l, WPARAM wp) {
  QScrollBar* bar = l->horizontalScrollBar();
  switch (LOWORD(wp)) {
    case SB_LEFT:
      bar->triggerAction(QAbstractSlider::SliderToMinimum);
      break;
    case SB_RIGHT:
      bar->triggerAction(QAbstractSlider::SliderToMaximum);
      break;
    case SB_LINELEFT:
      bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case SB_LINERIGHT:
      bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    case SB_PAGELEFT:
      bar->triggerAction(QAbstractSlider::SliderPageStepSub);
      break;
    case SB_PAGERIGHT:
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      bar->setValue(HIWORD(wp));
      break;
  }
  return 0;
}

LRESULT ListMessage(Window* w, QListWidget* l, UINT msg, WPARAM wp, LPARAM lp) {
  int index = static_cast<int>(static_cast<INT_PTR>(wp));
  bool valid = index >= 0 && index < l->count();
  switch (msg) {
    case LB_ADDSTRING:
      return AddString(w, l, reinterpret_cast<const char*>(lp));
    case LB_FINDSTRINGEXACT:
      return FindStringExact(l, index, reinterpret_cast<const char*>(lp));
    case LB_SETITEMDATA:
      if (!valid) return LB_ERR;
      l->item(index)->setData(Qt::UserRole, QVariant::fromValue<uint>(static_cast<DWORD>(lp)));
      return TRUE;
    case LB_GETITEMDATA:
      if (!valid) return LB_ERR;
      return static_cast<LRESULT>(l->item(index)->data(Qt::UserRole).toUInt());
    case LB_GETTEXT:
      return valid ? GetText(l, index, reinterpret_cast<char*>(lp)) : LB_ERR;
    case LB_GETTEXTLEN:
      return valid ? EntryBytes(l, index).size() : LB_ERR;
    case LB_GETCOUNT:
      return l->count();
    case LB_GETCURSEL: {
      QList<QListWidgetItem*> selected = l->selectedItems();
      return selected.isEmpty() ? LB_ERR : l->row(selected.first());
    }
    case LB_SETCURSEL:
      return SetCurSel(w, l, index, valid);
    case LB_RESETCONTENT:
      return ResetContent(w, l);
    case LB_SETHORIZONTALEXTENT:
      return SetHorizontalExtent(l, wp);
    case LB_GETHORIZONTALEXTENT:
      return static_cast<ListBox*>(l)->extent;
    case WM_HSCROLL:
      return HorizontalScroll(l, wp);
    case LB_SETTABSTOPS: {
      // The count in wp: none means every 32 units, one means every so
      // many, more are the stops themselves.
      auto* box = static_cast<ListBox*>(l);
      box->stops.clear();
      const INT* given = reinterpret_cast<const INT*>(lp);
      for (WPARAM i = 0; given && i < wp; i++) box->stops.push_back(given[i]);
      l->viewport()->update();
      box->Refit();
      return TRUE;
    }
    default:
      return 0;
  }
}

}  // namespace

Kind KindOf(const qv::DlgItem& item) {
  std::string cls;
  for (char ch : item.cls) cls += static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  if (cls == "button") {
    switch (item.style & BS_TYPEMASK) {
      case BS_GROUPBOX:
        return Kind::kGroupBox;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:  // shown as two-state boxes
      case BS_AUTO3STATE:
        return Kind::kCheckBox;
      default:
        return Kind::kPushButton;
    }
  }
  if (cls == "listbox") return Kind::kListBox;
  if (cls == "syslistview32") return Kind::kListView;
  if (cls == "static") return Kind::kStatic;
  if (cls == "edit") return Kind::kEdit;
  if (cls == "scrollbar") return Kind::kScrollBar;
  return Kind::kOther;
}

QWidget* MakeControl(Dialog* d, Window* w, const qv::DlgItem& item, QWidget* parent) {
  QString text = Local(item.text);
  switch (w->kind) {
    case Kind::kPushButton: {
      auto* b = new QPushButton(text, parent);
      b->setAutoDefault(false);
      b->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      QObject::connect(b, &QPushButton::clicked, b, [d, w] { Command(d, w->id, BN_CLICKED, w->handle); });
      return b;
    }
    case Kind::kCheckBox: {
      auto* b = new QCheckBox(text, parent);
      bool automatic = (item.style & BS_TYPEMASK) == BS_AUTOCHECKBOX || (item.style & BS_TYPEMASK) == BS_AUTO3STATE;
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
      QObject::connect(l, &QListWidget::itemDoubleClicked, l, [d, w] {
        if (w->style & LBS_NOTIFY) Command(d, w->id, LBN_DBLCLK, w->handle);
      });
      if (item.style & LBS_USETABSTOPS) l->setItemDelegate(new TabStops(l));
      return l;
    }
    case Kind::kListView:
      return MakeListView(d, w, item, parent);
    case Kind::kEdit: {
      auto* e = new QLineEdit(text, parent);
      // Every change, the program's own included, as Windows tells it.
      QObject::connect(e, &QLineEdit::textChanged, e, [d, w] { Command(d, w->id, EN_CHANGE, w->handle); });
      return e;
    }
    case Kind::kStatic: {
      auto* l = new QLabel(text, parent);
      DWORD align = item.style & (SS_CENTER | SS_RIGHT);
      l->setAlignment(align == SS_CENTER ? Qt::AlignHCenter : align == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
      return l;
    }
    case Kind::kScrollBar: {
      auto* bar = new QScrollBar((item.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
      const UINT msg = (item.style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      // As the system's: the owner hears each move and sets the place itself;
      // Qt sets the slider's own place after the owner has been told.
      QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [d, w, bar, msg](int action) {
        int code = -1;
        switch (action) {
          case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
          case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
          case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
          case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
          case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
          case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
          case QAbstractSlider::SliderMove:
            code = SB_THUMBTRACK;
            break;
        }
        if (code < 0) return;
        DialogMessage(d, msg, MAKEWPARAM(code, bar->sliderPosition() & 0xFFFF), reinterpret_cast<LPARAM>(w->handle));
      });
      return bar;
    }
    default:
      return new QWidget(parent);
  }
}

LRESULT ControlMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!w->widget) return 0;
  if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(FontHandle(w->widget->font()));
  // A control made at run time is given its dialog's font, which a widget
  // here has from its dialog already.
  if (msg == WM_SETFONT) return 0;
  if (w->kind == Kind::kListBox) return ListMessage(w, static_cast<QListWidget*>(w->widget.data()), msg, wp, lp);
  if (w->kind == Kind::kListView) return ListViewMessage(w, w->widget.data(), msg, wp, lp);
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

}  // namespace qv::layer

using namespace qv::layer;

int GetScrollPos(HWND wnd, int bar) {
  Window* w = Find(wnd);
  auto* area = w ? qobject_cast<QAbstractScrollArea*>(w->widget.data()) : nullptr;
  if (!area || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  return (bar == SB_HORZ ? area->horizontalScrollBar() : area->verticalScrollBar())->value();
}
