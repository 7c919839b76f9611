// Stand-ins for the wide calls until the layer's own land: 64 processors.
#include "process/affinity.h"

namespace {
const DWORD kFullAccess = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x0FFF;
}

CpuSet GetSystemProcessors() {
  DWORD_PTR own = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &own, &system)) return CpuSet();
  return CpuSet::FromMask(own);
}

bool GetProcessProcessors(DWORD pid, CpuSet* out) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!process) return false;
  DWORD_PTR own = 0, system = 0;
  BOOL ok = GetProcessAffinityMask(process, &own, &system);
  CloseHandle(process);
  if (ok) *out = CpuSet::FromMask(own);
  return ok;
}

DWORD TrySetProcessProcessors(int pid, const CpuSet& processors) {
  HANDLE process = OpenProcess(kFullAccess, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
  DWORD err = 0;
  if (!SetProcessAffinityMask(process, static_cast<DWORD_PTR>(processors.Word(0))))
    err = GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER;
  CloseHandle(process);
  return err;
}
