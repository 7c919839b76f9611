// "PSAPI.DLL" on Linux: process ids from /proc, main module from /proc/PID/exe.
#include <dirent.h>
#include <string.h>

#include <algorithm>
#include <chrono>

#include "platform/linux_kernel/modules.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/process.h"
#include "platform/linux_kernel/process_object.h"
#include "platform/win.h"

namespace qv {
namespace {

constexpr DWORD kReadRights = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

std::shared_ptr<ProcessObject> Readable(HANDLE process) {
  std::shared_ptr<ProcessObject> object = ObjectOf<ProcessObject>(process);
  if (!object) return nullptr;
  if (!object->Allows(kReadRights)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return object;
}

// The same for a call that only looks at the object: use(const ProcessObject&)
// runs under the table's lock with no reference taken (see WithObject).
template <class F>
bool WithReadable(HANDLE process, F use) {
  bool allowed = false;
  if (!WithObject<ProcessObject>(process, [&](const ProcessObject& o) {
        allowed = o.Allows(kReadRights);
        if (allowed) use(o);
      }))
    return false;
  if (!allowed) SetLastError(ERROR_ACCESS_DENIED);
  return allowed;
}

// Every process in /proc, kernel threads and other users' included.
bool ListProcesses(std::vector<DWORD>* ids) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  std::vector<ino_t> folders;
  folders.reserve(ids->capacity());
  while (dirent* e = readdir(proc)) {
    const char* p = e->d_name;
    if (*p < '1' || *p > '9') continue;
    DWORD id = 0;
    while (*p >= '0' && *p <= '9') id = id * 10 + static_cast<DWORD>(*p++ - '0');
    if (*p) continue;
    ids->push_back(id);
    folders.push_back(e->d_ino);
  }
  closedir(proc);
  KeepListing(*ids, folders);
  return true;
}

// A caller that finds its block full asks again at once with a larger one.
// That retry is answered from the listing that the cut call read, so a walk
// reads /proc once (each read costs about as much as naming every process).
// Any other call, and so the first call of every walk, reads afresh.
struct CutListing {
  std::vector<DWORD> ids;
  DWORD size = 0;  // of the block that came back full; 0: none kept
  std::chrono::steady_clock::time_point read;
};
thread_local CutListing cut;

BOOL WINAPI EnumProcessesImpl(DWORD* ids, DWORD size, DWORD* returned) {
  if (!ids || !returned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto now = std::chrono::steady_clock::now();
  std::vector<DWORD> fresh;
  const std::vector<DWORD>* list = &cut.ids;
  if (!(cut.size && size > cut.size && now - cut.read < std::chrono::milliseconds(100))) {
    fresh.reserve(512);
    if (!ListProcesses(&fresh)) {
      cut.size = 0;
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    list = &fresh;
  }
  const size_t room = size / sizeof(DWORD);
  const size_t count = std::min(room, list->size());
  std::copy(list->begin(), list->begin() + count, ids);
  *returned = static_cast<DWORD>(count * sizeof(DWORD));
  if (count == room) {  // full: the list may be cut
    if (list == &fresh) {
      cut.ids.swap(fresh);
      cut.read = now;
    }
    cut.size = size;
  } else {
    cut.size = 0;
    cut.ids.clear();
  }
  return TRUE;
}

// The main module comes first. A request for one handle is answered without
// reading the map (it is made for every process of every pass); it then
// reports only that handle as needed.
BOOL WINAPI EnumProcessModulesImpl(HANDLE process, HMODULE* modules, DWORD size, DWORD* needed) {
  const DWORD room = size / sizeof(HMODULE);
  if (room == 1) {
    if (!WithReadable(process, [](const ProcessObject&) {})) return FALSE;
    modules[0] = MainModuleHandle();
    if (needed) *needed = sizeof(HMODULE);
    return TRUE;
  }
  std::shared_ptr<ProcessObject> object = Readable(process);
  if (!object) return FALSE;
  std::string exe;
  std::vector<ModuleInfo> list;
  if (!object->MainPath(&exe) || !ReadMappedModules(object->pid(), exe, &list)) {
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
  }
  list.insert(list.begin(), ModuleInfo{MainModuleHandle(), exe});
  for (DWORD i = 0; i < room && i < list.size(); ++i) modules[i] = list[i].handle;
  if (needed) *needed = static_cast<DWORD>(list.size() * sizeof(HMODULE));
  object->KeepModules(std::move(list));
  return TRUE;
}

bool ModulePath(ProcessObject& object, HMODULE module, std::string* path) {
  if (!module || module == MainModuleHandle()) return object.MainPath(path);
  if (object.FindModule(module, path)) return true;
  std::string exe;
  std::vector<ModuleInfo> list;
  if (!object.MainPath(&exe) || !ReadMappedModules(object.pid(), exe, &list)) return false;
  for (const ModuleInfo& m : list)
    if (m.handle == module) {
      *path = m.path;
      return true;
    }
  return false;
}

// Cut to size - 1 and terminated; the length copied, as Windows reports it.
DWORD CopyOut(const char* text, size_t length, LPSTR out, DWORD size) {
  if (!out || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (length >= size) {
    length = size - 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(out, text, length);
  out[length] = '\0';
  return static_cast<DWORD>(length);
}

DWORD WINAPI GetModuleFileNameExAImpl(HANDLE process, HMODULE module, LPSTR out, DWORD size) {
  const bool main = !module || module == MainModuleHandle();
  DWORD copied = 0;
  auto copy = [&](const char* path, size_t length) { copied = CopyOut(path, length, out, size); };
  if (main) {  // asked for every process of every pass: a known path is copied with no reference taken
    bool known = false;
    if (!WithReadable(process, [&](const ProcessObject& o) { known = o.KnownMainPath(copy); })) return 0;
    if (known) return copied;
  }
  std::shared_ptr<ProcessObject> object = Readable(process);
  if (!object) return 0;
  if (main) {
    if (object->WithMainPath(copy)) return copied;
    SetLastError(ERROR_PARTIAL_COPY);
    return 0;
  }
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
  const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  return CopyOut(name, strlen(name), out, size);
}

}  // namespace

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
