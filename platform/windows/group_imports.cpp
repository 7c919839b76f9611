// Windows only. The processor-group calls (Windows 7 on) and the CPU-set
// calls (Windows 10 on), and GetLogicalProcessorInformationEx beside them,
// each through an import slot of ours, as late_imports.cpp does for others:
// the exe's import table names none of them, so it starts where the kernel
// lacks them, and a call looks its function up when it is made, failing with
// ERROR_CALL_NOT_IMPLEMENTED where there is none. A test may stand calls of
// its own in (platform/windows/testing.h).
#include <atomic>
#include <string.h>

#include <vector>

#include "platform/win.h"
#include "platform/windows/testing.h"

namespace {

// Replaced whole, never changed in place, so that a call reads a consistent
// table; an old table is kept, since a call may still be reading it.
std::atomic<const std::vector<QvExport>*> standIns{nullptr};

// The proc of that name: a test's stand-in, else the kernel's; null when
// absent (the error then set).
FARPROC LateProc(const char* name, std::atomic<FARPROC>* kernels) {
  if (const std::vector<QvExport>* table = standIns.load(std::memory_order_acquire))
    for (const QvExport& e : *table)
      if (strcmp(e.name, name) == 0) {
        if (!e.proc) SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return e.proc;
      }
  FARPROC proc = kernels->load(std::memory_order_relaxed);
  if (!proc) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    proc = kernel ? GetProcAddress(kernel, name) : nullptr;
    if (!proc) {
      SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
      return nullptr;
    }
    kernels->store(proc, std::memory_order_relaxed);
  }
  return proc;
}

template <class F>
F Late(const char* name, std::atomic<FARPROC>* kernels) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(LateProc(name, kernels)));
}

std::atomic<FARPROC> activeGroupCount, maximumGroupCount, activeCount, maximumCount, processGroups, threadGroup,
    setThreadGroup, cpuSetInformation, processCpuSets, setProcessCpuSets, processorInformation;

WORD WINAPI LateGetActiveProcessorGroupCount() {
  auto f = Late<WORD(WINAPI*)()>("GetActiveProcessorGroupCount", &activeGroupCount);
  return f ? f() : 0;
}

WORD WINAPI LateGetMaximumProcessorGroupCount() {
  auto f = Late<WORD(WINAPI*)()>("GetMaximumProcessorGroupCount", &maximumGroupCount);
  return f ? f() : 0;
}

DWORD WINAPI LateGetActiveProcessorCount(WORD group) {
  auto f = Late<DWORD(WINAPI*)(WORD)>("GetActiveProcessorCount", &activeCount);
  return f ? f(group) : 0;
}

DWORD WINAPI LateGetMaximumProcessorCount(WORD group) {
  auto f = Late<DWORD(WINAPI*)(WORD)>("GetMaximumProcessorCount", &maximumCount);
  return f ? f(group) : 0;
}

BOOL WINAPI LateGetProcessGroupAffinity(HANDLE process, PUSHORT count, PUSHORT groups) {
  auto f = Late<BOOL(WINAPI*)(HANDLE, PUSHORT, PUSHORT)>("GetProcessGroupAffinity", &processGroups);
  return f ? f(process, count, groups) : FALSE;
}

BOOL WINAPI LateGetThreadGroupAffinity(HANDLE thread, PGROUP_AFFINITY affinity) {
  auto f = Late<BOOL(WINAPI*)(HANDLE, PGROUP_AFFINITY)>("GetThreadGroupAffinity", &threadGroup);
  return f ? f(thread, affinity) : FALSE;
}

BOOL WINAPI LateSetThreadGroupAffinity(HANDLE thread, const GROUP_AFFINITY* affinity, PGROUP_AFFINITY previous) {
  auto f =
      Late<BOOL(WINAPI*)(HANDLE, const GROUP_AFFINITY*, PGROUP_AFFINITY)>("SetThreadGroupAffinity", &setThreadGroup);
  return f ? f(thread, affinity, previous) : FALSE;
}

BOOL WINAPI LateGetSystemCpuSetInformation(PSYSTEM_CPU_SET_INFORMATION info, ULONG length, PULONG returned,
                                           HANDLE process, ULONG flags) {
  auto f = Late<BOOL(WINAPI*)(PSYSTEM_CPU_SET_INFORMATION, ULONG, PULONG, HANDLE, ULONG)>("GetSystemCpuSetInformation",
                                                                                          &cpuSetInformation);
  return f ? f(info, length, returned, process, flags) : FALSE;
}

BOOL WINAPI LateGetProcessDefaultCpuSets(HANDLE process, PULONG ids, ULONG count, PULONG required) {
  auto f = Late<BOOL(WINAPI*)(HANDLE, PULONG, ULONG, PULONG)>("GetProcessDefaultCpuSets", &processCpuSets);
  return f ? f(process, ids, count, required) : FALSE;
}

BOOL WINAPI LateSetProcessDefaultCpuSets(HANDLE process, const ULONG* ids, ULONG count) {
  auto f = Late<BOOL(WINAPI*)(HANDLE, const ULONG*, ULONG)>("SetProcessDefaultCpuSets", &setProcessCpuSets);
  return f ? f(process, ids, count) : FALSE;
}

BOOL WINAPI LateGetLogicalProcessorInformationEx(LOGICAL_PROCESSOR_RELATIONSHIP relation,
                                                 PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length) {
  auto f = Late<BOOL(WINAPI*)(LOGICAL_PROCESSOR_RELATIONSHIP, PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, PDWORD)>(
      "GetLogicalProcessorInformationEx", &processorInformation);
  return f ? f(relation, buf, length) : FALSE;
}

}  // namespace

void QvStandInKernelCalls(const QvExport* exports, size_t count) {
  standIns.store(new std::vector<QvExport>(exports, exports + count), std::memory_order_release);
}

void QvClearKernelStandIns(void) { standIns.store(nullptr, std::memory_order_release); }

// The slots' names: decorated with the arguments' bytes on 32-bit x86.
#ifdef _WIN64
#define QV_SLOT(name, bytes) "__imp_" #name
#else
#define QV_SLOT(name, bytes) "__imp__" #name "@" #bytes
#endif
#define QV_DEFINE_SLOT(name, bytes)                                                      \
  extern "C" {                                                                           \
  extern decltype(&Late##name) const qv##name##Slot __asm__(QV_SLOT(name, bytes));       \
  decltype(&Late##name) const qv##name##Slot __asm__(QV_SLOT(name, bytes)) = Late##name; \
  }

QV_DEFINE_SLOT(GetActiveProcessorGroupCount, 0)
QV_DEFINE_SLOT(GetMaximumProcessorGroupCount, 0)
QV_DEFINE_SLOT(GetActiveProcessorCount, 4)
QV_DEFINE_SLOT(GetMaximumProcessorCount, 4)
QV_DEFINE_SLOT(GetProcessGroupAffinity, 12)
QV_DEFINE_SLOT(GetThreadGroupAffinity, 8)
QV_DEFINE_SLOT(SetThreadGroupAffinity, 12)
QV_DEFINE_SLOT(GetSystemCpuSetInformation, 20)
QV_DEFINE_SLOT(GetProcessDefaultCpuSets, 16)
QV_DEFINE_SLOT(SetProcessDefaultCpuSets, 12)
QV_DEFINE_SLOT(GetLogicalProcessorInformationEx, 12)
