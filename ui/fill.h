#pragma once

#include "platform/win.h"
#include "util/cpuset.h"

// A walk's callback: adds the process to the dialog's list (ventana's
// IDC_LIST) with its mask.
int MyProcessEnumerator_Fill(DWORD pid, WORD reserved, const char* path, LONG user);

// The processors of the listed instance of path, as the last fill read them,
// above 31 too; false for a path not listed or not read.
bool FilledProcessors(const char* path, CpuSet* out);
// Before the list is filled again.
void ForgetFilled();
