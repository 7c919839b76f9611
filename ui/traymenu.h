// The icon's menu.
#pragma once

#include "platform/win.h"

#define IDM_OPEN 40001
#define IDM_RULES 40002
#define IDM_LOGIN 40003
#define IDM_EXIT 40004

// Shows the icon's menu at the pointer and does what is picked, for the
// main dialog dlg.
void TrayMenu(HWND dlg);
void TrayMenuCommand(HWND dlg, UINT cmd);  // a menu id, picked now or later
