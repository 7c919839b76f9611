// The icon in the notification area.
#pragma once

#include <string>

#include "platform/win.h"
#include "process/enforce.h"
#include "util/cpuset.h"

BOOL TrayMessage(HWND wnd, DWORD msg, UINT id, HICON ic, const char* tip);
// A balloon from the icon (NIIF_INFO, NIIF_WARNING...): false where the
// shell cannot show one.
BOOL TrayBalloon(HWND wnd, UINT id, const char* title, const char* text, DWORD kind);

// What the balloons and the icon's tip say.
std::string PinnedText(int held, int found, const char* path, DWORD mask);
std::string FreedText(int held, int found, const char* path);
std::string CountTip(int rules, int held);

// A balloon from the main dialog's icon saying what the apply walk of a
// change of path's rule did: pinned to mask, or freed when mask is 0 or
// every present processor.
void TellChange(const char* path, DWORD mask, SetCount applied);
// The same for processors of any number: freed when empty or every processor
// the system gives.
void TellChange(const char* path, const CpuSet& processors, SetCount applied);
