// Stand-ins for the wide calls until the layer's own land: 64 processors.
#include "process/affinity.h"

CpuSet GetSystemProcessors() {
  CpuSet out;
  if (!GetProcessProcessors(GetCurrentProcessId(), &out)) return CpuSet();
  return out;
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
  if (processors.Words() > 1 || processors.Low32() != processors.Word(0)) return ERROR_INVALID_PARAMETER;
  return TrySetProcessAffinity(pid, processors.Low32());
}
