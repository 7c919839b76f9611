#include "ui/traymenu.h"

#include <string>

#include "platform/win.h"
#include "services/autostart.h"
#include "services/errors.h"
#include "ui/dialog.h"
#include "ui/rules_window.h"

namespace {

void ToggleStartAtLogin(HWND dlg, bool on) {
  if (SetStartAtLogin(on)) return;
  std::string text = std::string(on ? "Could not turn start at login on: " : "Could not turn start at login off: ") +
                     ErrorText(GetLastError());
  MessageBoxA(dlg, text.c_str(), "Quorvane", MB_OK | MB_ICONERROR);
}

// The state the menu showed, which a pick turns over.
bool shownLogin;

}  // namespace

void TrayMenuCommand(HWND dlg, UINT cmd) {
  switch (cmd) {
    case IDM_OPEN:
      if (!IsWindowVisible(dlg)) SendMessageA(dlg, WM_TRAYNOTIFY, 1, WM_LBUTTONDOWN);
      SetForegroundWindow(dlg);
      break;
    case IDM_RULES:
      OpenRulesWindow();
      break;
    case IDM_LOGIN:
      ToggleStartAtLogin(dlg, !shownLogin);
      break;
    case IDM_EXIT:
      SendMessageA(dlg, WM_COMMAND, IDC_EXIT, 0);
      break;
  }
}

void TrayMenu(HWND dlg) {
  static bool open;  // a press while the menu is up must not stack another
  if (open) return;
  open = true;
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, IDM_OPEN, "&Open");
  AppendMenuA(menu, MF_STRING, IDM_RULES, "&Rules...");
  // What the system holds now: the entry may have been removed elsewhere.
  bool login = StartAtLoginEnabled();
  shownLogin = login;
  AppendMenuA(menu, MF_STRING, IDM_LOGIN, "Start at &login");
  // Set also when off: a panel that draws the menu itself then knows it for a check item.
  CheckMenuItem(menu, IDM_LOGIN, MF_BYCOMMAND | (login ? MF_CHECKED : MF_UNCHECKED));
  AppendMenuA(menu, MF_SEPARATOR, 0, NULL);
  AppendMenuA(menu, MF_STRING, IDM_EXIT, "E&xit");
  POINT at = {0, 0};
  GetCursorPos(&at);
  // Without the foreground the menu would not close when the user clicks
  // elsewhere; the posted message after it lets it close at once.
  SetForegroundWindow(dlg);
  UINT cmd = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, dlg, NULL);
  PostMessageA(dlg, WM_NULL, 0, 0);
  DestroyMenu(menu);
  open = false;
  // A host that shows the menu itself sends the pick later, as WM_COMMAND.
  TrayMenuCommand(dlg, cmd);
}
