#pragma once

#include "platform/win.h"

// A walk's callback: adds the process to the dialog's list (ventana's
// IDC_LIST) with its mask.
int MyProcessEnumerator_Fill(DWORD pid, WORD reserved, const char* path, LONG user);
