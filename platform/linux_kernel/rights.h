// Who may do what to a process: the rights an open asks for against what the
// kernel would let the caller do.
#pragma once

#include <sys/types.h>

#include "platform/linux_kernel/process_object.h"

namespace qv {

// Rights that only read the process.
constexpr DWORD kReadRights =
    PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;

// Whether the caller may change the process's affinity; what it saw of the
// task folder is kept on the object for the first read of its mask.
bool MayChange(pid_t pid, ProcessObject* object);

}  // namespace qv
