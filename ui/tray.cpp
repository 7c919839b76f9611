#include "ui/tray.h"

#include <string.h>

#include "ui/dialog.h"

BOOL TrayMessage(HWND wnd, DWORD msg, UINT id, HICON ic, const char* tip) {
  NOTIFYICONDATAA d;
  memset(&d, 0, sizeof d);
  d.cbSize = NOTIFYICONDATAA_V1_SIZE;
  d.hWnd = wnd;
  d.uID = id;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = WM_TRAYNOTIFY;
  d.hIcon = ic;
  if (tip) {
    // The count includes the NUL, so the tip's last character is dropped:
    // "Quorvane " shows as "Quorvane".
    int n = lstrlenA(tip);
    if (n > (int)sizeof d.szTip) n = (int)sizeof d.szTip;
    if (n > 0) lstrcpynA(d.szTip, tip, n);
  }
  return Shell_NotifyIconA(msg, &d);
}
