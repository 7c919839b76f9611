// Pop-up menus: items kept by handle until the menu is shown, then a QMenu
// for the one pick.
#include <QAction>
#include <QCursor>
#include <QMenu>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/layer.h"

namespace qv::layer {
namespace {

const uintptr_t kMenuBase = 0x50000;

struct MenuItem {
  UINT flags;
  UINT_PTR id;
  std::string text;
  // Windows draws an unmarked check item as a plain one; a host that draws
  // the menu itself shows a mark only on an item it was told can have one.
  bool check;
};

std::map<uintptr_t, std::vector<MenuItem>>& Menus() {
  static std::map<uintptr_t, std::vector<MenuItem>> menus;
  return menus;
}

std::vector<MenuItem>* FindMenu(HMENU h) {
  auto it = Menus().find(reinterpret_cast<uintptr_t>(h));
  return it == Menus().end() ? nullptr : &it->second;
}

// The shown menu has these items, whatever their states.
bool SameItems(QMenu& shown, const std::vector<MenuItem>& items) {
  QList<QAction*> actions = shown.actions();
  if (static_cast<size_t>(actions.size()) != items.size()) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    QAction* a = actions[static_cast<int>(i)];
    const MenuItem& item = items[i];
    if (a->isSeparator() != ((item.flags & MF_SEPARATOR) != 0)) return false;
    if (a->isSeparator()) continue;
    if (a->data().toULongLong() != item.id || a->text() != Local(item.text)) return false;
  }
  return true;
}

}  // namespace

QMenu* hostMenu;

}  // namespace qv::layer

using namespace qv::layer;

HMENU CreatePopupMenu(void) {
  static uintptr_t next = kMenuBase;
  next += 4;
  Menus()[next];
  return reinterpret_cast<HMENU>(next);
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  std::vector<MenuItem>* items = FindMenu(menu);
  if (!items) return FALSE;
  items->push_back(
      {flags, id, (flags & MF_SEPARATOR) || !text ? std::string() : std::string(text), (flags & MF_CHECKED) != 0});
  return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  std::vector<MenuItem>* items = FindMenu(menu);
  if (!items) return static_cast<DWORD>(-1);
  MenuItem* found = nullptr;
  if (check & MF_BYPOSITION) {
    if (item < items->size()) found = &(*items)[item];
  } else {
    for (MenuItem& m : *items)
      if (!found && !(m.flags & MF_SEPARATOR) && m.id == item) found = &m;
  }
  if (!found) return static_cast<DWORD>(-1);
  DWORD before = found->flags & MF_CHECKED;
  found->flags = (found->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  found->check = true;
  return before;
}

BOOL DestroyMenu(HMENU menu) { return Menus().erase(reinterpret_cast<uintptr_t>(menu)) ? TRUE : FALSE; }

BOOL GetCursorPos(LPPOINT point) {
  if (!point || !EnsureApp()) return FALSE;
  QPoint p = QCursor::pos();
  point->x = p.x();
  point->y = p.y();
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND wnd, const RECT*) {
  std::vector<MenuItem>* items = FindMenu(menu);
  if (!items || !Find(wnd) || !EnsureApp()) return FALSE;
  QMenu own;
  QMenu& popup = hostMenu ? *hostMenu : own;
  if (hostMenu && SameItems(popup, *items)) {
    // Rebuilt under a host that is about to show it, the menu would change
    // its items' ids while the host reads them, and the host shows nothing:
    // only the states change in place.
    QList<QAction*> actions = popup.actions();
    for (size_t i = 0; i < items->size(); ++i) {
      const MenuItem& item = (*items)[i];
      if (item.flags & MF_SEPARATOR) continue;
      actions[static_cast<int>(i)]->setCheckable(item.check);
      actions[static_cast<int>(i)]->setChecked((item.flags & MF_CHECKED) != 0);
      actions[static_cast<int>(i)]->setEnabled(!(item.flags & MF_GRAYED));
    }
    hostMenu = nullptr;
    return 0;
  }
  if (hostMenu) popup.clear();
  // Qt writes mnemonics as the system does: "&x" marks x, "&&" is a plain '&'.
  for (const MenuItem& item : *items) {
    if (item.flags & MF_SEPARATOR) {
      popup.addSeparator();
      continue;
    }
    QAction* a = popup.addAction(Local(item.text));
    a->setData(QVariant::fromValue<qulonglong>(item.id));
    a->setCheckable(item.check);
    a->setChecked((item.flags & MF_CHECKED) != 0);
    if (item.flags & MF_GRAYED) a->setEnabled(false);
    if (hostMenu) {
      // The host shows it and the pick comes later, as for a menu tracked
      // without TPM_RETURNCMD.
      UINT_PTR id = item.id;
      QObject::connect(a, &QAction::triggered, a, [wnd, id] { PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
    }
  }
  if (hostMenu) {
    hostMenu = nullptr;
    return 0;
  }
  QAction* picked = popup.exec(QPoint(x, y));
  UINT_PTR id = picked ? static_cast<UINT_PTR>(picked->data().toULongLong()) : 0;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  if (id) PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return TRUE;
}
