#include "platform/linux_kernel/kernel_threads.h"

namespace qv {

KernelThreads& KnownKernelThreads() {
  static KernelThreads* known = new KernelThreads;  // outlives every thread that opens processes
  return *known;
}

}  // namespace qv
