// The system's processors: the online ones that this process may use, as
// Windows counts the active ones; a container's cpuset leaves out the rest.
#include <string.h>
#include <unistd.h>

#include "platform/linux_kernel/processors.h"
#include "platform/win.h"

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  memset(info, 0, sizeof *info);
  DWORD count = 0;
  info->dwActiveProcessorMask = qv::OwnProcessorMask(&count);
  info->dwNumberOfProcessors = count;
  long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->dwAllocationGranularity = 65536;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x10000});
#if defined(__x86_64__)
  info->wProcessorArchitecture = 9;  // AMD64
  info->dwProcessorType = 8664;
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x7FFFFFFEFFFF});
#elif defined(__aarch64__)
  info->wProcessorArchitecture = 12;  // ARM64
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x7FFFFFFEFFFF});
#else
  info->wProcessorArchitecture = 0;  // x86
  info->dwProcessorType = 586;
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x7FFEFFFF});
#endif
}
