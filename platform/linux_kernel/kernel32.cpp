// "Kernel32.dll" on Linux: the entry points that the program looks up by name.
#include "platform/linux_kernel/modules.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/process_object.h"
#include "platform/linux_kernel/processors.h"
#include "platform/win.h"

namespace qv {
namespace {

// Every thread of the process gets the mask (SetEveryThread). The system
// mask frees: every online processor, also past a mask's width.
BOOL WINAPI SetProcessAffinityMaskImpl(HANDLE process, DWORD_PTR mask) {
  std::shared_ptr<ProcessObject> object = ObjectOf<ProcessObject>(process);
  if (!object) return FALSE;
  if (!object->Allows(PROCESS_SET_INFORMATION)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::shared_ptr<const Machine> machine = RecentMachine();
  const DWORD_PTR system = machine->online.Mask();
  if (mask == 0 || (mask & ~system) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  thread_local Processors set;
  ProcessorsToSet(mask, system, machine->online, &set);
  if (DWORD err = SetEveryThread(object->pid(), set)) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

const BuiltinModule& Kernel32Module() {
  static const BuiltinModule module{"Kernel32.dll",
                                    {{"SetProcessAffinityMask", Export(SetProcessAffinityMaskImpl)},
                                     {"GetLogicalProcessorInformationEx", Export(GetLogicalProcessorInformationEx)},
                                     {"GetActiveProcessorGroupCount", Export(GetActiveProcessorGroupCount)},
                                     {"GetMaximumProcessorGroupCount", Export(GetMaximumProcessorGroupCount)},
                                     {"GetActiveProcessorCount", Export(GetActiveProcessorCount)},
                                     {"GetMaximumProcessorCount", Export(GetMaximumProcessorCount)},
                                     {"GetProcessGroupAffinity", Export(GetProcessGroupAffinity)},
                                     {"GetThreadGroupAffinity", Export(GetThreadGroupAffinity)},
                                     {"SetThreadGroupAffinity", Export(SetThreadGroupAffinity)},
                                     {"GetSystemCpuSetInformation", Export(GetSystemCpuSetInformation)},
                                     {"GetProcessDefaultCpuSets", Export(GetProcessDefaultCpuSets)},
                                     {"SetProcessDefaultCpuSets", Export(SetProcessDefaultCpuSets)}}};
  return module;
}

}  // namespace qv
