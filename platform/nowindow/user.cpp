// The few user-interface operations that the command line and --headless
// reach through the services, for a program that has no windows and links
// no Qt: what a box would show goes to standard error, and a message to
// windows has none to reach.
#include <stdio.h>

#include "platform/win.h"

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  fflush(stderr);
  // Told, as an answer of OK would claim; no button was pressed.
  return 0;
}

// No window of this process can receive it: the caller asks no running copy
// to show itself either, as nothing would wait for the answer.
UINT RegisterWindowMessageA(LPCSTR) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}

BOOL PostMessageA(HWND, UINT, WPARAM, LPARAM) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL AllowSetForegroundWindow(DWORD) { return TRUE; }
