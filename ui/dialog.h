// The main dialog "DIALOG": the running programs and the 32 processor boxes.
#pragma once

#include "platform/win.h"

// Tray callback message: the mouse message arrives in lParam.
#define WM_TRAYNOTIFY (WM_USER + 1)
// Posted after each enforcement pass: wParam the rules, lParam the instances held.
#define WM_PASSDONE (WM_USER + 21)

// Mask bit i <-> checkbox 200 + i.
#define IDC_LIST 101
#define IDC_CPU0 200
#define IDC_UPDATE 4
#define IDC_DEFAULT 5
#define IDC_EXIT 3
#define IDC_PROCESSORS 6
// The selection's processors above 31, which no box shows.
#define IDC_ABOVE 7

// The enforcement thread's Thread1AfterPass for the resident program: it
// posts the counts to the main dialog, whose icon's tip shows them.
void PassDone(int rules, int held);

INT_PTR CALLBACK MainDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
