// The icon in the notification area.
#pragma once

#include "platform/win.h"

BOOL TrayMessage(HWND wnd, DWORD msg, UINT id, HICON ic, const char* tip);
