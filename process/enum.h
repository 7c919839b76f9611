// Walks over the running processes and over one process's modules, through
// "PSAPI.DLL" loaded anew by every call.
#pragma once

#include <vector>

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

// Names each of count ids as EnumProcs does and calls proc with it; stops
// where proc does. 1 when every id reached proc.
int EnumGivenProcs(const DWORD* ids, DWORD count, ProcEnumProc proc, LONG user);

// The light look for new processes: the ids the system says were handed out
// since the last look where it can tell (Linux), else the id list; and the
// names only of ids that the look has not seen before.
class NewProcessLook {
 public:
  // Takes note of what runs now, naming nothing: the pass that follows sees
  // it. Again before every pass, so that the look's own list stays current.
  bool Prime();
  // Calls proc with each process that has appeared since the last look
  // (also for one the look before found new: a new process may not yet run
  // its own program, having only just been forked); 0 when the list could
  // not be had.
  int Look(ProcEnumProc proc, LONG user);
  // The processes the last look found new.
  size_t Found() const { return young_.size(); }

 private:
  bool Fetch(std::vector<DWORD>* now);
  std::vector<DWORD> seen_;   // sorted
  std::vector<DWORD> young_;  // new at the last look
  ULONGLONG mark_ = 0;        // the system's standing at the last look
};
