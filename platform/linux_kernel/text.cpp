// 8-bit text helpers of the kernel.
#include "platform/win.h"

UINT GetACP(void) { return CP_UTF8; }

LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int count) {
  if (!dst || !src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A count of 0 or less leaves no room even for the NUL: nothing is written.
  if (count <= 0) return dst;
  int i = 0;
  for (; i < count - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = '\0';
  return dst;
}

int lstrlenA(LPCSTR s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) ++n;
  return n;
}
