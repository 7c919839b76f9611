// The Windows side of tests/support/process.h (also under Wine): process ids
// and the system's own view of a process's affinity.
#pragma once

#include "platform/win.h"

namespace qvtest {

using Pid = DWORD;
constexpr Pid kNoPid = 0;
// Between two looks of PollUntil.
constexpr int kPollStepMs = 20;

// GetProcessAffinityMask of another process; 0 when it cannot be read.
DWORD ProcessMask(DWORD pid);
// The system's processors, bits 0 to 31, and their number.
DWORD SystemMask();
int SystemCount();

}  // namespace qvtest
