// Windows does not tell who owns a mutex.
#include "platform/win.h"

DWORD MutexOwnerProcessId(HANDLE) { return 0; }
