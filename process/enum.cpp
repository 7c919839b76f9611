#include "process/enum.h"

#include <string.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr DWORD kNameBytes = 260;  // a rule's name and the callback's text, NUL included
constexpr DWORD kNameRoom = kNameBytes + 2;

typedef BOOL(WINAPI* EnumProcessesFn)(DWORD*, DWORD, DWORD*);
typedef BOOL(WINAPI* EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, DWORD*);
typedef DWORD(WINAPI* ModuleTextFn)(HANDLE, HMODULE, LPSTR, DWORD);

template <class F>
F Lookup(HMODULE lib, const char* name) {
  // Through void (*)(void), which converts to any function type without a warning.
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(lib, name)));
}

// The id list in a block of the process heap; the caller frees it. Null on
// failure. A full block may mean a cut list, so it is fetched again, larger.
DWORD* FetchIds(EnumProcessesFn enumProcesses, DWORD* count) {
  HANDLE heap = GetProcessHeap();
  for (DWORD size = 1024;; size *= 2) {
    DWORD* ids = static_cast<DWORD*>(HeapAlloc(heap, 0, size));
    if (!ids) return nullptr;
    DWORD returned = 0;
    if (!enumProcesses(ids, size, &returned)) {
      HeapFree(heap, 0, ids);
      return nullptr;
    }
    if (returned != size) {
      *count = returned / sizeof(DWORD);
      return ids;
    }
    HeapFree(heap, 0, ids);
    if (size > 0x3FFFFFFF) return nullptr;
  }
}

// The text that `name` gives for the main module of the process: its full
// path or its file name. Empty when the process cannot be opened or named, and
// when the text is longer than 259 bytes: cut, it would name every program
// that shares its start.
void NameMainModule(DWORD pid, EnumProcessModulesFn enumModules, ModuleTextFn name, char* text) {
  text[0] = '\0';
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return;
  HMODULE main;
  DWORD needed;
  // One handle asked for: the first is the executable.
  if (enumModules(process, &main, sizeof main, &needed)) {
    // Room for more than 259 bytes, so that a longer text shows.
    char room[kNameRoom];
    DWORD n = name(process, main, room, sizeof room);
    if (n > 0 && n < kNameBytes && room[n] == '\0') memcpy(text, room, n + 1);
  }
  CloseHandle(process);
}

// One walk over the process list: "PSAPI.DLL", the entry points it uses and
// the id list, all held for the walk alone and released when it ends.
struct ProcessWalk {
  HMODULE lib = nullptr;
  EnumProcessModulesFn enumModules = nullptr;
  ModuleTextFn name = nullptr;  // what names each process's main module
  DWORD* ids = nullptr;
  DWORD count = 0;

  // False when the library, an entry point or the id list is missing.
  // With list false, the id list is not fetched.
  bool Start(const char* nameEntry, bool list = true) {
    lib = LoadLibraryA("PSAPI.DLL");
    if (!lib) return false;
    EnumProcessesFn enumProcesses = Lookup<EnumProcessesFn>(lib, "EnumProcesses");
    enumModules = Lookup<EnumProcessModulesFn>(lib, "EnumProcessModules");
    name = Lookup<ModuleTextFn>(lib, nameEntry);
    if (!enumProcesses || !enumModules || !name) return false;
    if (!list) return true;
    ids = FetchIds(enumProcesses, &count);
    return ids != nullptr;
  }

  ~ProcessWalk() {
    if (ids) HeapFree(GetProcessHeap(), 0, ids);
    if (lib) FreeLibrary(lib);
  }
};

void UpperCase(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

}  // namespace

int EnumProcs(ProcEnumProc proc, LONG user) {
  ProcessWalk walk;
  if (!walk.Start("GetModuleFileNameExA")) return 0;
  char path[kNameBytes];
  for (DWORD i = 0; i < walk.count; ++i) {
    NameMainModule(walk.ids[i], walk.enumModules, walk.name, path);
    if (!proc(walk.ids[i], 0, path, user)) return 0;
  }
  return 1;
}

int EnumModules(DWORD pid, ModuleEnumProc proc, LONG user) {
  HMODULE lib = LoadLibraryA("PSAPI.DLL");
  if (!lib) return 0;
  EnumProcessModulesFn enumModules = Lookup<EnumProcessModulesFn>(lib, "EnumProcessModules");
  ModuleTextFn fileName = Lookup<ModuleTextFn>(lib, "GetModuleFileNameExA");
  if (!enumModules || !fileName) {
    FreeLibrary(lib);
    return 0;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) {
    FreeLibrary(lib);
    return 0;
  }
  int result = 1;
  HMODULE modules[1024];
  DWORD needed = 0;
  if (enumModules(process, modules, sizeof modules, &needed)) {
    DWORD count = needed / sizeof(HMODULE);
    if (count > 1024) count = 1024;
    char path[260];
    for (DWORD i = 0; i < count; ++i) {
      if (fileName(process, modules[i], path, sizeof path) == 0) continue;
      if (!proc(modules[i], path, user)) {
        result = 0;
        break;
      }
    }
  }
  CloseHandle(process);
  FreeLibrary(lib);
  return result;
}

DWORD FindProcess(char* name) {
  UpperCase(name);
  ProcessWalk walk;
  if (!walk.Start("GetModuleBaseNameA")) return 0;
  char file[kNameBytes];
  for (DWORD i = 0; i < walk.count; ++i) {
    NameMainModule(walk.ids[i], walk.enumModules, walk.name, file);
    UpperCase(file);
    if (strcmp(file, name) == 0) return walk.ids[i];
  }
  return 0;
}

int EnumGivenProcs(const DWORD* ids, DWORD count, ProcEnumProc proc, LONG user) {
  ProcessWalk walk;
  if (!walk.Start("GetModuleFileNameExA", false)) return 0;
  char path[kNameBytes];
  for (DWORD i = 0; i < count; ++i) {
    NameMainModule(ids[i], walk.enumModules, walk.name, path);
    if (!proc(ids[i], 0, path, user)) return 0;
  }
  return 1;
}

bool NewProcessLook::Fetch(std::vector<DWORD>* now) {
  ProcessWalk walk;
  if (!walk.Start("GetModuleFileNameExA")) return false;
  now->assign(walk.ids, walk.ids + walk.count);
  std::sort(now->begin(), now->end());
  return true;
}

bool NewProcessLook::Prime() {
  // The standing first: what starts during the listing is new to the next look.
  DWORD none = 0;
  ProcessesStartedSince(&mark_, nullptr, 0, &none);
  return Fetch(&seen_);
}

int NewProcessLook::Look(ProcEnumProc proc, LONG user) {
  const DWORD kAsked = 4096;
  DWORD started[kAsked];
  DWORD count = 0;
  std::vector<DWORD> fresh, named;
  if (ProcessesStartedSince(&mark_, started, kAsked, &count)) {
    // Nothing listed: those new last time that have gone name nothing.
    fresh.assign(started, started + count);
    named = young_;
    if (!fresh.empty()) {
      std::vector<DWORD> both;
      both.reserve(seen_.size() + fresh.size());
      std::set_union(seen_.begin(), seen_.end(), fresh.begin(), fresh.end(), std::back_inserter(both));
      seen_.swap(both);
    }
  } else {
    std::vector<DWORD> now;
    if (!Fetch(&now)) return 0;
    std::set_difference(now.begin(), now.end(), seen_.begin(), seen_.end(), std::back_inserter(fresh));
    // Those new last time and still there are named again, once.
    std::set_intersection(young_.begin(), young_.end(), now.begin(), now.end(), std::back_inserter(named));
    seen_.swap(now);
  }
  named.insert(named.end(), fresh.begin(), fresh.end());
  young_.swap(fresh);
  if (named.empty()) return 1;
  return EnumGivenProcs(named.data(), static_cast<DWORD>(named.size()), proc, user);
}
