// The 32 processor boxes, 200 to 231, as the main dialog and the rules
// window's "&Change..." show them.
#pragma once

#include "platform/win.h"

// Ticks the boxes of the mask's processors alone.
void ShowMask(HWND dlg, DWORD mask);
// Each present processor's box names its processor, its text asked for each
// time it is shown (TipText), as processors may come or go while the dialog
// is open.
void DescribeBoxes(HWND dlg);
// For a dialog that goes: its handle may be given to another.
void ForgetBoxes(HWND dlg);
// A box's tooltip from the map as it is now; none with no map.
void TipText(NMTTDISPINFOA* info);
// The sets of the map as it is now, offered on a right press on a box; the
// pick ticks the set's boxes alone.
void TickMenu(HWND dlg, HWND box, LPARAM lp);
