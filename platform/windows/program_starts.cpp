// Windows gives no stream of program starts that the program could read
// without a driver or administrator's rights: the look for new ids serves.
#include "platform/win.h"

HANDLE OpenProgramStarts(void) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return NULL;
}

int WaitProgramStarts(HANDLE, HANDLE, DWORD*, int, DWORD) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return -1;
}

BOOL ProcessesStartedSince(PULONGLONG, DWORD*, DWORD, LPDWORD count) {
  if (count) *count = 0;
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
