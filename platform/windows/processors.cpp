// Windows confines a process's processors by its group and its job, and
// GetProcessAffinityMask's system mask already says what of them it may have.
#include "platform/win.h"

BOOL GetProcessAllowedMask(HANDLE process, PDWORD_PTR allowed) {
  DWORD_PTR own = 0, system = 0;
  if (!allowed || !GetProcessAffinityMask(process, &own, &system)) return FALSE;
  *allowed = system;
  return TRUE;
}

BOOL GetOwnConfinement(DWORD* cpus, DWORD room, LPDWORD count) {
  (void)cpus;
  (void)room;
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *count = 0;
  return TRUE;
}

BOOL DefaultCpuSetsBindThreads(void) { return FALSE; }
