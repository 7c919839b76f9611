// The resident program's global state of its own.
#pragma once

#include "platform/win.h"

extern HINSTANCE HInstance;
extern HICON icon;
