// "Kernel32.dll" on Linux: the entry points that the program looks up by name.
#include <errno.h>
#include <sched.h>

#include <set>

#include "platform/linux_kernel/modules.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/process_object.h"
#include "platform/linux_kernel/processors.h"
#include "platform/win.h"

namespace qv {
namespace {

// Every thread of the process gets the mask. Threads that start meanwhile
// inherit the mask of the thread that starts them, which may not be set yet,
// so the task list is read again until it shows no thread not yet set. The
// system mask frees: every online processor, also past a mask's width.
BOOL WINAPI SetProcessAffinityMaskImpl(HANDLE process, DWORD_PTR mask) {
  std::shared_ptr<ProcessObject> object = ObjectOf<ProcessObject>(process);
  if (!object) return FALSE;
  if (!object->Allows(PROCESS_SET_INFORMATION)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  cpu_set_t online;
  const DWORD_PTR system = RecentOnlineProcessorMask(&online);
  if (mask == 0 || (mask & ~system) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  cpu_set_t set;
  ProcessorsToSet(mask, system, online, &set);

  std::set<pid_t> done;
  std::vector<pid_t> tids;
  bool anySet = false, refused = false;
  for (;;) {
    if (!ListThreads(object->pid(), &tids)) break;
    bool fresh = false;
    for (pid_t tid : tids) {
      if (!done.insert(tid).second) continue;
      fresh = true;
      if (sched_setaffinity(tid, sizeof set, &set) == 0) anySet = true;
      else if (errno != ESRCH) refused = true;  // ESRCH: the thread ended meanwhile
    }
    if (!fresh) break;
  }
  if (!anySet || refused) {
    SetLastError(anySet ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

const BuiltinModule& Kernel32Module() {
  static const BuiltinModule module{"Kernel32.dll",
                                    {{"SetProcessAffinityMask", Export(SetProcessAffinityMaskImpl)},
                                     {"GetLogicalProcessorInformationEx", Export(GetLogicalProcessorInformationEx)}}};
  return module;
}

}  // namespace qv
