// Walks over the running processes and over one process's modules, through
// "PSAPI.DLL" loaded anew by every call.
#pragma once

#include "platform/win.h"

// Non-zero: go on with the next process. The path is "" when the process
// could not be named; it lives only for the call.
typedef int (*ProcEnumProc)(DWORD pid, WORD reserved, const char* path, LONG user);
typedef int (*ModuleEnumProc)(HMODULE module, const char* path, LONG user);

// 1 when every listed process reached the callback; 0 on failure or when the
// callback stopped the walk.
int EnumProcs(ProcEnumProc proc, LONG user);
// Non-zero after a complete walk (also when the module list cannot be read);
// 0 when the library is missing, the process cannot be opened or the callback
// stopped the walk.
int EnumModules(DWORD pid, ModuleEnumProc proc, LONG user);
// The first process whose executable's file name equals name ignoring the
// case of a-z, or 0. name is upper-cased in place.
DWORD FindProcess(char* name);
