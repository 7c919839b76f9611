// The way out, shared by "&Exit", the end of the session, a signal, the end
// of --headless and a dialog that could not be shown.
#pragma once

#include "platform/win.h"

// Saves the rules (telling the user when that fails) and stops and joins the
// enforcement thread. Only the first call after ResetExitSteps acts; every
// call returns the program's exit status: 0, or 1 when the rules were not saved.
int ExitSteps(HWND owner);
void ResetExitSteps();
