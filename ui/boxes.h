// The 32 processor boxes, 200 to 231, as the main dialog and the rules
// window's "C&hange..." show them.
#pragma once

#include "platform/win.h"

// Ticks the boxes of the mask's processors alone.
void ShowMask(HWND dlg, DWORD mask);
// The processors whose boxes are ticked; 0 for none.
DWORD TickedMask(HWND dlg);
// Each present processor's box names its processor, its text asked for each
// time it is shown (TipText), as processors may come or go while the dialog
// is open.
void DescribeBoxes(HWND dlg);
// For a dialog that goes: its handle may be given to another.
void ForgetBoxes(HWND dlg);
// The boxes' own messages, for a dialog procedure to pass on: a right press
// offers the sets of the map as it is now (the pick ticks the set's boxes
// alone), and a tooltip's question is answered from that map. True when the
// message was one of them.
bool BoxesMessage(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
