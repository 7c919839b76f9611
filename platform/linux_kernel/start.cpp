#include "platform/linux_kernel/start.h"

#include "platform/linux_kernel/thread_cache.h"

namespace qv {

void StartKernelSide() { ReserveTaskFolders(); }

}  // namespace qv
