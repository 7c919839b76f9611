// The main dialog "DIALOG": the running programs and the 32 processor boxes.
#pragma once

#include "platform/win.h"

// Tray callback message: the mouse message arrives in lParam.
#define WM_TRAYNOTIFY (WM_USER + 1)

// Mask bit i <-> checkbox 200 + i.
#define IDC_LIST 101
#define IDC_CPU0 200
#define IDC_UPDATE 4
#define IDC_DEFAULT 5
#define IDC_EXIT 3

INT_PTR CALLBACK MainDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
