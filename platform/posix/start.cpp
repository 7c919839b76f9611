/*
 * Starts the kernel side by reserving task folders; the caller gets no result.
 */
#include "platform/posix/start.h"

#include "platform/posix/thread_cache.h"

namespace qv {

void StartKernelSide() { ReserveTaskFolders(); }

}  // namespace qv
