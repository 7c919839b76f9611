// Who besides this process's user may change a file: an elevated copy acts for
// every user. Reading a file's access list is not done here, so an elevated
// copy is told that it cannot know and trusts no such file.
#include "platform/win.h"

BOOL ActsForOtherUsers(void) {
  HANDLE token = NULL;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return FALSE;
  TOKEN_ELEVATION elevation = {0};
  DWORD size = 0;
  BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  CloseHandle(token);
  return ok && elevation.TokenIsElevated ? TRUE : FALSE;
}

BOOL OthersMayWrite(LPCSTR, BOOL* others, LPSTR who, DWORD room) {
  if (others) *others = TRUE;
  if (who && room) who[0] = '\0';
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
