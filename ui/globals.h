// The windows' global state of their own.
#pragma once

#include "platform/win.h"

extern HINSTANCE HInstance;
extern HICON icon;
// The main dialog, whose list the fill walk adds to.
extern HWND ventana;
