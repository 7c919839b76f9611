#include "process/affinity.h"

#include <string.h>

#include "process/affinity_groups.h"

namespace {
typedef BOOL(WINAPI* SetProcessAffinityMaskFn)(HANDLE, DWORD_PTR);
// PROCESS_ALL_ACCESS as it was before Vista: the Windows headers now add
// rights that older systems refuse to grant.
const DWORD kFullAccess = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x0FFF;

// A system of several groups, where a process's mask is its group's, not
// processors 0 to 31: the masks here go through the group layer.
bool SeveralGroups(GroupLayout* layout) {
  return !DefaultCpuSetsBindThreads() && GetActiveProcessorGroupCount() > 1 && ThreadsKeepToGroups(layout);
}

}  // namespace

int GetCPUCount() {
  GroupLayout layout;
  if (SeveralGroups(&layout)) return layout.processors.Count();
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<int>(info.dwNumberOfProcessors);
}

DWORD GetCPUMask() {
  GroupLayout layout;
  if (SeveralGroups(&layout)) return layout.processors.Low32();
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<DWORD>(info.dwActiveProcessorMask);
}

DWORD GetProcessAffinity(DWORD pid) {
  GroupLayout layout;
  if (SeveralGroups(&layout)) {
    CpuSet where;
    return GetProcessProcessorsInGroups(pid, layout, &where) ? where.Low32() : 0;
  }
  HANDLE process = OpenProcess(kFullAccess, FALSE, pid);
  if (!process) return 0;
  DWORD_PTR mask = 0, system = 0;
  BOOL ok = GetProcessAffinityMask(process, &mask, &system);
  CloseHandle(process);
  return ok ? static_cast<DWORD>(mask) : 0;
}

namespace {

// The setter is looked up and the process opened anew for every set; with
// all, the mask is the system mask as the process itself reads it. 0 when
// set, else the system's error.
DWORD SetMask(int pid, DWORD_PTR mask, bool all) {
  GroupLayout layout;
  if (SeveralGroups(&layout)) {
    CpuSet want = all ? layout.processors : CpuSet::FromMask(mask);
    if (!all && !layout.processors.Contains(want)) return ERROR_INVALID_PARAMETER;
    return SetProcessProcessorsInGroups(static_cast<DWORD>(pid), layout, want);
  }
  HMODULE kernel = LoadLibraryA("Kernel32.dll");
  if (!kernel) return GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND;
  SetProcessAffinityMaskFn set = reinterpret_cast<SetProcessAffinityMaskFn>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(kernel, "SetProcessAffinityMask")));
  if (!set) {
    FreeLibrary(kernel);
    return ERROR_PROC_NOT_FOUND;
  }
  DWORD err = 0;
  HANDLE process = OpenProcess(kFullAccess, FALSE, static_cast<DWORD>(pid));
  if (process) {
    DWORD_PTR own = 0, system = 0;
    // Windows reads 0 for a process whose threads span processor groups:
    // that one is free beyond any one group already.
    BOOL ok = TRUE;
    if (!all) ok = set(process, mask);
    else if (GetProcessAffinityMask(process, &own, &system) && system) ok = set(process, system);
    if (!ok) err = GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER;
    CloseHandle(process);
  } else {
    err = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
  }
  FreeLibrary(kernel);
  return err;
}

}  // namespace

void SetProcessAffinity(int pid, DWORD mask) { SetMask(pid, mask, false); }

DWORD TrySetProcessAffinity(int pid, DWORD mask) { return SetMask(pid, mask, false); }

void FreeProcessAffinity(int pid) { SetMask(pid, 0, true); }

DWORD GetMask(const char* text, int length) {
  const int kRoom = 39;
  if (length > kRoom) length = kRoom;
  if (length < 0) length = 0;
  char work[kRoom + 1];
  size_t n = 0;
  if (text)
    while (n < static_cast<size_t>(kRoom) && text[n]) {
      work[n] = text[n];
      ++n;
    }
  while (n < static_cast<size_t>(length)) work[n++] = '1';
  if (n > static_cast<size_t>(length)) n = static_cast<size_t>(length);
  DWORD mask = 0;
  for (size_t i = 0; i < n && i < 32; ++i)
    if (work[i] != '0') mask |= 1u << i;
  return mask;
}
