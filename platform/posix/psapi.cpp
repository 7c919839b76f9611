// "PSAPI.DLL" on Linux: process ids from /proc, main module from /proc/PID/exe.
#include <dirent.h>
#include <string.h>

#include "platform/posix/modules.h"
#include "platform/posix/process.h"
#include "platform/win.h"

namespace qv {
namespace {

// Casts by way of void (*)(void), so that functions of different signatures fit one table; a
// caller has to cast the pointer back to the function's own type before calling it.
template <class F>
FARPROC Export(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(f));
}

// Both rights are required together: a handle opened with only one of them gets
// ERROR_ACCESS_DENIED. The shared_ptr returned keeps the object alive until the caller is done
// with it.
std::shared_ptr<ProcessObject> Readable(HANDLE process) {
  std::shared_ptr<ProcessObject> object = LookupHandleAs<ProcessObject>(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!object->Allows(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return object;
}

// Every process, kernel threads and other users' included. When the block is
// full the rest of /proc is not read: the caller will ask again with more room.
BOOL WINAPI EnumProcessesImpl(DWORD* ids, DWORD size, DWORD* returned) {
  if (!ids || !returned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DIR* proc = opendir("/proc");
  if (!proc) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const DWORD room = size / sizeof(DWORD);
  DWORD count = 0;
  // Room is tested before the next entry is read, so a size below one DWORD reports 0 bytes and
  // still succeeds. A full block looks the same whether or not more processes follow.
  while (count < room) {
    dirent* e = readdir(proc);
    if (!e) break;
    const char* p = e->d_name;
    // Passes over ".", ".." and named entries such as "self"; a process id has no leading zero.
    if (*p < '1' || *p > '9') continue;
    DWORD id = 0;
    while (*p >= '0' && *p <= '9') id = id * 10 + static_cast<DWORD>(*p++ - '0');
    // Digits followed by anything else are no process id.
    if (*p) continue;
    ids[count++] = id;
  }
  closedir(proc);
  *returned = count * sizeof(DWORD);
  return TRUE;
}

// The main module comes first. A request for one handle is answered without
// reading the map (it is made for every process of every pass); it then
// reports only that handle as needed.
BOOL WINAPI EnumProcessModulesImpl(HANDLE process, HMODULE* modules, DWORD size, DWORD* needed) {
  std::shared_ptr<ProcessObject> object = Readable(process);
  if (!object) return FALSE;
  const DWORD room = size / sizeof(HMODULE);
  // Room is rounded down, so with 8-byte handles any size from 8 to 15 comes here.
  if (room == 1) {
    modules[0] = MainModuleHandle();
    if (needed) *needed = sizeof(HMODULE);
    return TRUE;
  }
  std::string exe;
  std::vector<ModuleInfo> list;
  if (!ReadExePath(object->pid(), &exe) || !ReadMappedModules(object->pid(), exe, &list)) {
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
  }
  list.insert(list.begin(), ModuleInfo{MainModuleHandle(), exe});
  // Copies what fits, while needed tells the full size: with five modules, room for three and
  // 8-byte handles, three are written and needed is 40. Room for none still gets that answer.
  for (DWORD i = 0; i < room && i < list.size(); ++i) modules[i] = list[i].handle;
  if (needed) *needed = static_cast<DWORD>(list.size() * sizeof(HMODULE));
  // Comes last because the move empties list, whose size and handles are used above.
  object->KeepModules(std::move(list));
  return TRUE;
}

// Tries the cheapest source first: the exe link for null or the main handle, then the list kept by
// EnumProcessModulesImpl, then a new read of the map. That last list is not kept.
bool ModulePath(ProcessObject& object, HMODULE module, std::string* path) {
  if (!module || module == MainModuleHandle()) return ReadExePath(object.pid(), path);
  if (object.FindModule(module, path)) return true;
  std::string exe;
  std::vector<ModuleInfo> list;
  if (!ReadExePath(object.pid(), &exe) || !ReadMappedModules(object.pid(), exe, &list)) return false;
  for (const ModuleInfo& m : list)
    if (m.handle == module) {
      *path = m.path;
      return true;
    }
  return false;
}

// Cut to size - 1 and terminated; the length copied, as Windows reports it.
DWORD CopyOut(const char* text, size_t length, LPSTR out, DWORD size) {
  // A zero size must stop here, as size - 1 below would wrap round.
  if (!out || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Equality is cut too, since the terminator needs a byte: "/bin/bash" (9 characters) with size 9
  // gives "/bin/bas" and returns 8, with the error set.
  if (length >= size) {
    length = size - 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(out, text, length);
  out[length] = '\0';
  return static_cast<DWORD>(length);
}

DWORD WINAPI GetModuleFileNameExAImpl(HANDLE process, HMODULE module, LPSTR out, DWORD size) {
  std::shared_ptr<ProcessObject> object = Readable(process);
  if (!object) return 0;
  std::string path;
  if (!ModulePath(*object, module, &path)) {
    SetLastError(ERROR_PARTIAL_COPY);
    return 0;
  }
  return CopyOut(path.c_str(), path.size(), out, size);
}

DWORD WINAPI GetModuleBaseNameAImpl(HANDLE process, HMODULE module, LPSTR out, DWORD size) {
  std::shared_ptr<ProcessObject> object = Readable(process);
  if (!object) return 0;
  std::string path;
  if (!ModulePath(*object, module, &path)) {
    SetLastError(ERROR_PARTIAL_COPY);
    return 0;
  }
  size_t slash = path.rfind('/');
  // For "/usr/bin/cat" the last slash is at 8 and the name starts at 9; with no slash the whole
  // path is the name. It points into path, which must outlive the copy.
  const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  return CopyOut(name, strlen(name), out, size);
}

}  // namespace

// The table is built on the first call, and every later call returns the same object.
const BuiltinModule& PsapiModule() {
  static const BuiltinModule module{"PSAPI.DLL",
                                    {
                                        {"EnumProcesses", Export(EnumProcessesImpl)},
                                        {"EnumProcessModules", Export(EnumProcessModulesImpl)},
                                        {"GetModuleFileNameExA", Export(GetModuleFileNameExAImpl)},
                                        {"GetModuleBaseNameA", Export(GetModuleBaseNameAImpl)},
                                    }};
  return module;
}

}  // namespace qv
