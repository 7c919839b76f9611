// Processors of any number, across processor groups, through the system's
// group and CPU-set calls. They are looked up by name, as systems before
// Windows 7 have no groups and those before Windows 10 no CPU sets. A
// processor's number is its group times 64 plus its index in the group. On
// a system of one group a process is read and set through its mask, as
// today; across groups through CPU sets, else one group at a time.
#include <string.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "process/affinity.h"
#include "process/affinity_groups.h"

namespace {

typedef BOOL(WINAPI* GetCpuSetsFn)(PSYSTEM_CPU_SET_INFORMATION, ULONG, PULONG, HANDLE, ULONG);
typedef BOOL(WINAPI* GetDefaultSetsFn)(HANDLE, PULONG, ULONG, PULONG);
typedef BOOL(WINAPI* SetDefaultSetsFn)(HANDLE, const ULONG*, ULONG);
typedef BOOL(WINAPI* GetGroupsFn)(HANDLE, PUSHORT, PUSHORT);
typedef BOOL(WINAPI* GetThreadGroupFn)(HANDLE, PGROUP_AFFINITY);
typedef WORD(WINAPI* GroupCountFn)(void);
typedef BOOL(WINAPI* SetMaskFn)(HANDLE, DWORD_PTR);

// As GetProcessAffinity opens a process, so that both read the same
// processes at the same cost; CPU sets are set with a right of their own.
const DWORD kFullAccess = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x0FFF;
const int kGroupWidth = 64;

// The system's module, held for one call: looked up every time, as the
// program's other calls of late functions are. One reference kept for the
// program's life spares each lookup the module's loading.
class Kernel {
 public:
  Kernel() : module_(LoadLibraryA("Kernel32.dll")) {
    static const HMODULE kept = LoadLibraryA("Kernel32.dll");
    (void)kept;
  }
  ~Kernel() {
    if (module_) FreeLibrary(module_);
  }
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;
  template <class F>
  F Find(const char* name) const {
    return module_ ? reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(module_, name))) : nullptr;
  }

 private:
  HMODULE module_;
};

class Process {
 public:
  Process(DWORD pid, DWORD access) : h_(OpenProcess(access, FALSE, pid)) {}
  ~Process() {
    if (h_) CloseHandle(h_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

DWORD LastErrorOr(DWORD fallback) {
  DWORD err = GetLastError();
  return err ? err : fallback;
}

// The system's CPU sets by id, and the processors they are.
struct SetTable {
  std::vector<DWORD> ids;  // ascending, as the system lists them
  std::vector<int> cpus;   // the processor of each id
  CpuSet usable;           // those this copy may give a process
  CpuSet all;
  bool Cpu(DWORD id, int* cpu) const {
    // Ids are nearly always consecutive: the id's place is the first guess.
    if (!ids.empty() && id >= ids[0] && id - ids[0] < ids.size() && ids[id - ids[0]] == id) {
      *cpu = cpus[id - ids[0]];
      return true;
    }
    size_t lo = 0, hi = ids.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (ids[mid] < id) lo = mid + 1;
      else hi = mid;
    }
    if (lo == ids.size() || ids[lo] != id) return false;
    *cpu = cpus[lo];
    return true;
  }
};

std::shared_ptr<const SetTable> ReadTable(GetCpuSetsFn get) {
  std::vector<BYTE> bytes(64 * sizeof(SYSTEM_CPU_SET_INFORMATION));
  ULONG returned = 0;
  for (int tries = 0; tries < 4; ++tries) {
    if (get(reinterpret_cast<PSYSTEM_CPU_SET_INFORMATION>(bytes.data()), static_cast<ULONG>(bytes.size()), &returned,
            nullptr, 0))
      break;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || returned <= bytes.size()) return nullptr;
    bytes.resize(returned);
    returned = 0;
  }
  auto table = std::make_shared<SetTable>();
  std::vector<std::pair<DWORD, int>> byId;
  for (ULONG at = 0; at + sizeof(DWORD) * 2 <= returned;) {
    SYSTEM_CPU_SET_INFORMATION s;
    memcpy(&s, bytes.data() + at, std::min<size_t>(sizeof s, returned - at));
    if (s.Size == 0) break;
    if (s.Type == CpuSetInformation && s.Size >= sizeof s) {
      const int cpu = s.CpuSet.Group * kGroupWidth + s.CpuSet.LogicalProcessorIndex;
      byId.emplace_back(s.CpuSet.Id, cpu);
      table->all.Add(cpu);
      // A set kept for some processes only is not this copy's to give.
      if (!(s.CpuSet.AllFlags & SYSTEM_CPU_SET_INFORMATION_ALLOCATED)) table->usable.Add(cpu);
    }
    at += s.Size;
  }
  std::sort(byId.begin(), byId.end());
  for (const auto& p : byId) {
    table->ids.push_back(p.first);
    table->cpus.push_back(p.second);
  }
  return table;
}

// Read again when older than 100 ms or when asked for an id it lacks: a
// pass asks for it with every process, and processors come and go rarely.
std::shared_ptr<const SetTable> Table(GetCpuSetsFn get, bool fresh) {
  static std::mutex lock;
  static std::shared_ptr<const SetTable> table;
  static std::chrono::steady_clock::time_point read;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> g(lock);
  if (fresh || !table || now - read > std::chrono::milliseconds(100)) {
    std::shared_ptr<const SetTable> again = ReadTable(get);
    if (again) {
      table = again;
      read = now;
    }
  }
  return table;
}

CpuSet InGroup(uint64_t mask, int group) {
  CpuSet set;
  set.SetWord(static_cast<size_t>(group), mask);
  return set;
}

// Windows gives a thread one group at a time: the union of every thread's.
bool ThreadsProcessors(const Kernel& kernel, DWORD pid, CpuSet* out) {
  GetThreadGroupFn group = kernel.Find<GetThreadGroupFn>("GetThreadGroupAffinity");
  if (!group) return false;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  THREADENTRY32 t;
  t.dwSize = sizeof t;
  CpuSet all;
  bool any = false;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t)) {
    if (t.th32OwnerProcessID != pid) continue;
    HANDLE h = OpenThread(THREAD_QUERY_INFORMATION, FALSE, t.th32ThreadID);
    if (!h) continue;
    GROUP_AFFINITY a;
    if (group(h, &a)) {
      all |= InGroup(a.Mask, a.Group);
      any = true;
    }
    CloseHandle(h);
  }
  CloseHandle(snap);
  if (any) *out = all;
  return any;
}

}  // namespace

// Where threads keep to their group affinities, which win over CPU sets
// (Windows 7 on), process/affinity_groups decides; elsewhere the calls below.

CpuSet GetSystemProcessors() {
  GroupLayout layout;
  if (ThreadsKeepToGroups(&layout)) return layout.processors;
  Kernel kernel;
  if (GetCpuSetsFn get = kernel.Find<GetCpuSetsFn>("GetSystemCpuSetInformation")) {
    std::shared_ptr<const SetTable> table = Table(get, false);
    if (table && !table->usable.Empty()) return table->usable;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return CpuSet::FromMask(info.dwActiveProcessorMask);
}

namespace {

// A system of one group, or none: a process's mask says all, and is set as
// today. Elsewhere CPU sets, where the system can both set and read them
// back (Wine 8 sets none and says it did, and reads none).
bool OneGroup(const Kernel& kernel) {
  GroupCountFn count = kernel.Find<GroupCountFn>("GetActiveProcessorGroupCount");
  return !count || count() <= 1;
}

// The setter is looked up only to set: a read needs the readers alone.
struct CpuSetCalls {
  GetCpuSetsFn system;
  GetDefaultSetsFn get;
  SetDefaultSetsFn set;
  CpuSetCalls(const Kernel& kernel, bool setting)
      : system(kernel.Find<GetCpuSetsFn>("GetSystemCpuSetInformation")),
        get(kernel.Find<GetDefaultSetsFn>("GetProcessDefaultCpuSets")),
        set(setting ? kernel.Find<SetDefaultSetsFn>("SetProcessDefaultCpuSets") : nullptr) {}
  bool Readable() const { return system && get; }
  bool Usable() const { return system && get && set; }
};

// The process's default CPU sets as processors; false with *none when it
// has none, false alone when they cannot be read.
bool DefaultSets(const CpuSetCalls& calls, HANDLE process, CpuSet* out, bool* none) {
  *none = false;
  ULONG few[64];
  std::vector<ULONG> many;
  ULONG* ids = few;
  ULONG room = 64, count = 0;
  while (!calls.get(process, ids, room, &count)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || count <= room) return false;
    many.resize(count);
    ids = many.data();
    room = count;
  }
  if (!count) {
    *none = true;
    return false;
  }
  std::shared_ptr<const SetTable> table = Table(calls.system, false);
  CpuSet set;
  for (ULONG i = 0; table && i < count; ++i) {
    int cpu;
    if (!table->Cpu(ids[i], &cpu)) {
      table = Table(calls.system, true);
      if (!table || !table->Cpu(ids[i], &cpu)) continue;  // a set gone since the reading
    }
    set.Add(cpu);
  }
  if (set.Empty()) return false;
  *out = std::move(set);
  return true;
}

}  // namespace

bool GetProcessProcessors(DWORD pid, CpuSet* out) {
  GroupLayout layout;
  if (ThreadsKeepToGroups(&layout)) return GetProcessProcessorsInGroups(pid, layout, out);
  Kernel kernel;
  Process process(pid, kFullAccess);
  if (!process.get()) return false;
  DWORD_PTR mask = 0, system = 0;
  if (OneGroup(kernel)) {
    if (!GetProcessAffinityMask(process.get(), &mask, &system) || !mask) return false;
    *out = CpuSet::FromMask(mask);
    return true;
  }
  const CpuSetCalls calls(kernel, false);
  if (calls.Readable()) {
    bool none = false;
    if (DefaultSets(calls, process.get(), out, &none)) return true;
    if (!none) return false;
  }
  // No CPU sets: the process runs where its threads' group masks let it.
  if (!GetProcessAffinityMask(process.get(), &mask, &system)) return false;
  GetGroupsFn getGroups = kernel.Find<GetGroupsFn>("GetProcessGroupAffinity");
  USHORT groups[8], count = 8;
  if (!getGroups || !getGroups(process.get(), &count, groups)) {
    if (!getGroups || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    count = 0;  // more groups than a machine of 512 processors has: the threads tell
  }
  if (count == 1 && mask) {
    *out = InGroup(mask, groups[0]);
    return true;
  }
  // Free in its first group and in every group: free everywhere, as a
  // process of Windows 11 spans groups unless told otherwise.
  if (count > 1 && mask && mask == system && calls.system) {
    std::shared_ptr<const SetTable> table = Table(calls.system, false);
    if (table) {
      CpuSet set;
      for (USHORT i = 0; i < count; ++i) set |= InGroup(table->all.Word(groups[i]), groups[i]);
      if (!set.Empty()) {
        *out = set;
        return true;
      }
    }
  }
  return ThreadsProcessors(kernel, pid, out);
}

DWORD TrySetProcessProcessors(int pid, const CpuSet& processors) {
  if (processors.Empty() || !GetSystemProcessors().Contains(processors)) return ERROR_INVALID_PARAMETER;
  GroupLayout layout;
  if (ThreadsKeepToGroups(&layout)) return SetProcessProcessorsInGroups(static_cast<DWORD>(pid), layout, processors);
  Kernel kernel;
  const bool inMask = processors.Highest() < static_cast<int>(8 * sizeof(DWORD_PTR));
  if (OneGroup(kernel) && inMask) {
    SetMaskFn set = kernel.Find<SetMaskFn>("SetProcessAffinityMask");
    if (!set) return ERROR_PROC_NOT_FOUND;
    Process process(static_cast<DWORD>(pid), kFullAccess);
    if (!process.get()) return LastErrorOr(ERROR_ACCESS_DENIED);
    if (!set(process.get(), static_cast<DWORD_PTR>(processors.Word(0)))) return LastErrorOr(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const CpuSetCalls calls(kernel, true);
  // Several groups and no CPU sets (Windows 7 and 8): a thread takes one
  // group at a time, which no set across groups fits.
  if (!calls.Usable()) return ERROR_NOT_SUPPORTED;
  std::shared_ptr<const SetTable> table = Table(calls.system, false);
  if (!table) return LastErrorOr(ERROR_INVALID_PARAMETER);
  std::vector<ULONG> ids;
  ids.reserve(static_cast<size_t>(processors.Count()));
  for (size_t i = 0; i < table->cpus.size(); ++i)
    if (processors.Has(table->cpus[i])) ids.push_back(table->ids[i]);
  if (ids.size() != static_cast<size_t>(processors.Count())) return ERROR_INVALID_PARAMETER;
  Process process(static_cast<DWORD>(pid), kFullAccess | PROCESS_SET_LIMITED_INFORMATION);
  if (!process.get()) return LastErrorOr(ERROR_ACCESS_DENIED);
  if (!calls.set(process.get(), ids.data(), static_cast<ULONG>(ids.size())))
    return LastErrorOr(ERROR_INVALID_PARAMETER);
  return 0;
}

std::string ProcessorsOutOfReach(const CpuSet& processors) {
  GroupLayout layout;
  return ThreadsKeepToGroups(&layout) ? UnreachableNote(layout, processors) : "";
}
