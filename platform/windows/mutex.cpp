// Windows does not tell who owns a mutex, nor (short of the restart manager)
// who holds a file open.
#include "platform/win.h"

DWORD MutexOwnerProcessId(HANDLE) { return 0; }
DWORD FileLockHolderProcessId(LPCSTR) { return 0; }
