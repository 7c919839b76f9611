// The process heap: the C library's allocator behind one fixed heap handle.
#include <stdlib.h>

#include "platform/win.h"

namespace {
char theHeap;  // its address is the handle
constexpr SIZE_T kLargest = SIZE_T(1) << 40;
}  // namespace

HANDLE GetProcessHeap(void) { return &theHeap; }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (heap != &theHeap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* p = nullptr;
  if (bytes < kLargest) {
    // A zero-byte block is still a distinct block, as on Windows.
    p = (flags & HEAP_ZERO_MEMORY) ? calloc(bytes ? bytes : 1, 1) : malloc(bytes ? bytes : 1);
  }
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID mem) {
  if (heap != &theHeap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  free(mem);
  return TRUE;
}
