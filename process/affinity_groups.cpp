// Processors across processor groups, over the group and CPU-set calls. A
// thread's group affinity keeps it to one group, and CPU sets act only
// within the group of a thread's affinity, giving way to an affinity that
// excludes them: so a thread is first placed in a group of the rule, then
// the sets (or, without them, its group affinity) narrow it there.
#include "process/affinity_groups.h"

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <map>

namespace {

const int kMaskBits = static_cast<int>(sizeof(KAFFINITY) * 8);

KAFFINITY MaskOf(const CpuSet& set, int group) { return static_cast<KAFFINITY>(set.Word(static_cast<size_t>(group))); }

CpuSet SetOf(int group, KAFFINITY mask) {
  CpuSet set;
  if (group >= 0 && (group + 1) * kGroupWidth <= CpuSet::kLimit)
    set.SetWord(static_cast<size_t>(group), static_cast<uint64_t>(mask));
  return set;
}

// At full width: a group's processors past this build's mask included.
CpuSet GroupPart(const CpuSet& set, int group) {
  CpuSet part;
  if (group >= 0) part.SetWord(static_cast<size_t>(group), set.Word(static_cast<size_t>(group)));
  return part;
}

void AddProcessor(GroupLayout* out, int group, int index) {
  const int cpu = group * kGroupWidth + index;
  out->processors.Add(cpu);
  if (index >= kMaskBits) out->unreachable.Add(cpu);
}

bool FromCpuSets(GroupLayout* out) {
  // The records hold 64-bit fields. Room for 64 processors at the first
  // call, the most machines have.
  std::vector<uint64_t> buf(64 * sizeof(SYSTEM_CPU_SET_INFORMATION) / sizeof(uint64_t));
  ULONG length = 0;
  for (int tries = 0; tries < 4; ++tries) {
    const ULONG room = static_cast<ULONG>(buf.size() * sizeof(uint64_t));
    if (GetSystemCpuSetInformation(room ? reinterpret_cast<PSYSTEM_CPU_SET_INFORMATION>(buf.data()) : nullptr, room,
                                   &length, nullptr, 0)) {
      const BYTE* at = reinterpret_cast<const BYTE*>(buf.data());
      const size_t need = offsetof(SYSTEM_CPU_SET_INFORMATION, CpuSet.AllFlags) + 1;
      for (size_t off = 0; off + need <= length && off + need <= room;) {
        const SYSTEM_CPU_SET_INFORMATION* e = reinterpret_cast<const SYSTEM_CPU_SET_INFORMATION*>(at + off);
        if (e->Size < need || off + e->Size > length || off + e->Size > room) break;
        // A set kept for some processes only is not this copy's to give.
        if (e->Type == CpuSetInformation && !e->CpuSet.Allocated) {
          const int cpu = e->CpuSet.Group * kGroupWidth + e->CpuSet.LogicalProcessorIndex;
          if (cpu < CpuSet::kLimit && e->CpuSet.LogicalProcessorIndex < kGroupWidth) {
            AddProcessor(out, e->CpuSet.Group, e->CpuSet.LogicalProcessorIndex);
            out->ids.push_back({cpu, e->CpuSet.Id});
          }
        }
        off += e->Size;
      }
      std::sort(out->ids.begin(), out->ids.end());
      return !out->ids.empty();
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || !length) return false;
    buf.resize((length + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  }
  return false;
}

// The group record's masks; a count of more than the mask shows tells of
// processors past this build's mask, at its end.
bool FromGroupRecord(GroupLayout* out) {
  std::vector<uint64_t> buf;
  DWORD length = 0;
  for (int tries = 0; tries < 4; ++tries) {
    DWORD room = static_cast<DWORD>(buf.size() * sizeof(uint64_t));
    length = room;
    if (GetLogicalProcessorInformationEx(
            RelationGroup, room ? reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buf.data()) : nullptr,
            &length)) {
      const BYTE* at = reinterpret_cast<const BYTE*>(buf.data());
      const size_t head =
          offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Group) + offsetof(GROUP_RELATIONSHIP, GroupInfo);
      for (size_t off = 0; off + head <= length;) {
        const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX* r =
            reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(at + off);
        if (r->Size < head || off + r->Size > length) break;
        if (r->Relationship == RelationGroup) {
          const size_t fit = (r->Size - head) / sizeof(PROCESSOR_GROUP_INFO);
          const size_t count = std::min<size_t>(r->Group.ActiveGroupCount, fit);
          for (size_t g = 0; g < count; ++g) {
            const PROCESSOR_GROUP_INFO& info = (&r->Group.GroupInfo[0])[g];
            int shown = 0;
            for (int bit = 0; bit < kMaskBits; ++bit)
              if ((info.ActiveProcessorMask >> bit) & 1) {
                AddProcessor(out, static_cast<int>(g), bit);
                shown++;
              }
            for (int k = 0; k < info.ActiveProcessorCount - shown && kMaskBits + k < kGroupWidth; ++k)
              AddProcessor(out, static_cast<int>(g), kMaskBits + k);
          }
          return !out->processors.Empty();
        }
        off += r->Size;
      }
      return false;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || length <= room) return false;
    buf.resize((length + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  }
  return false;
}

std::vector<DWORD> ThreadIds(DWORD pid) {
  std::vector<DWORD> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  THREADENTRY32 e;
  e.dwSize = sizeof e;
  for (BOOL more = Thread32First(snap, &e); more; more = Thread32Next(snap, &e))
    if (e.th32OwnerProcessID == pid) out.push_back(e.th32ThreadID);
  CloseHandle(snap);
  return out;
}

std::vector<int> ProcessGroups(HANDLE process) {
  std::vector<USHORT> groups(8);
  for (int tries = 0; tries < 4; ++tries) {
    USHORT count = static_cast<USHORT>(groups.size());
    if (GetProcessGroupAffinity(process, &count, groups.data()))
      return std::vector<int>(groups.begin(), groups.begin() + count);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    groups.resize(count);
  }
  return {};
}

// The processors of the process's default CPU sets; empty for none.
CpuSet DefaultSets(HANDLE process, const GroupLayout& layout) {
  CpuSet out;
  if (!layout.CpuSets()) return out;
  std::vector<ULONG> ids(64);
  for (int tries = 0; tries < 4; ++tries) {
    ULONG required = 0;
    if (GetProcessDefaultCpuSets(process, ids.data(), static_cast<ULONG>(ids.size()), &required)) {
      std::map<ULONG, int> cpuOf;
      for (const auto& p : layout.ids) cpuOf[p.second] = p.first;
      for (ULONG i = 0; i < required && i < ids.size(); ++i)
        if (cpuOf.count(ids[i])) out.Add(cpuOf[ids[i]]);
      return out;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required <= ids.size()) break;
    ids.resize(required);
  }
  return out;
}

// The system's processors that this build's masks reach.
CpuSet Reachable(const GroupLayout& layout) {
  CpuSet out = layout.processors;
  return out.Without(layout.unreachable);
}

DWORD PlaceThreads(HANDLE process, DWORD pid, const GroupLayout& layout, const CpuSet& give);

// Looked up by name, as everywhere in the program (platform/windows/late_imports.cpp).
DWORD SetMask(HANDLE process, DWORD_PTR mask) {
  typedef BOOL(WINAPI * SetMaskFn)(HANDLE, DWORD_PTR);
  HMODULE kernel = LoadLibraryA("Kernel32.dll");
  SetMaskFn set = kernel ? reinterpret_cast<SetMaskFn>(
                               reinterpret_cast<void (*)(void)>(GetProcAddress(kernel, "SetProcessAffinityMask")))
                         : nullptr;
  DWORD err = 0;
  if (!set) err = ERROR_PROC_NOT_FOUND;
  else if (!set(process, mask)) err = GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER;
  if (kernel) FreeLibrary(kernel);
  return err;
}

struct Placed {
  DWORD tid;
  HANDLE handle;
  GROUP_AFFINITY now;
  int to;
};

}  // namespace

bool ReadGroupLayout(GroupLayout* out) {
  *out = GroupLayout();
  const WORD groups = GetActiveProcessorGroupCount();
  if (!groups) return false;
  out->groups = groups;
  if (FromCpuSets(out)) return true;
  *out = GroupLayout();
  out->groups = groups;
  if (FromGroupRecord(out)) return true;
  for (WORD g = 0; g < groups; ++g) {
    const DWORD count = GetActiveProcessorCount(g);
    for (DWORD i = 0; i < count && i < static_cast<DWORD>(kGroupWidth); ++i) AddProcessor(out, g, static_cast<int>(i));
  }
  return !out->processors.Empty();
}

bool ThreadsKeepToGroups(GroupLayout* layout) { return !DefaultCpuSetsBindThreads() && ReadGroupLayout(layout); }

bool GetProcessProcessorsInGroups(DWORD pid, const GroupLayout& layout, CpuSet* out) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  const CpuSet soft = DefaultSets(process, layout);
  const std::vector<int> groups = ProcessGroups(process);
  DWORD_PTR mask = 0, system = 0;
  const bool masked = layout.groups == 1 && GetProcessAffinityMask(process, &mask, &system) && mask;
  CloseHandle(process);
  const CpuSet reach = Reachable(layout);
  auto narrowed = [&](CpuSet hard) {
    // A mask of every processor it can show stands for the whole group,
    // those past this build's mask included.
    for (int g = 0; g < layout.groups; ++g)
      if (!GroupPart(hard, g).Empty() && GroupPart(hard, g) == GroupPart(reach, g))
        hard |= GroupPart(layout.processors, g);
    // The sets give way to an affinity that excludes them.
    if (!soft.Empty() && hard.Intersects(soft)) hard &= soft;
    return hard;
  };
  if (masked) {
    *out = narrowed(SetOf(0, static_cast<KAFFINITY>(mask)));
    return true;
  }
  CpuSet all;
  std::vector<bool> seen(static_cast<size_t>(std::max(1, layout.groups)), false);
  bool read = false;
  for (DWORD tid : ThreadIds(pid)) {
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, tid);
    if (!thread) continue;
    GROUP_AFFINITY a;
    BOOL ok = GetThreadGroupAffinity(thread, &a);
    CloseHandle(thread);
    if (!ok) continue;
    read = true;
    all |= narrowed(SetOf(a.Group, a.Mask));
    if (a.Group < seen.size()) seen[a.Group] = true;
  }
  if (!read) return false;
  for (int g : groups)
    if (g >= 0 && static_cast<size_t>(g) < seen.size() && !seen[static_cast<size_t>(g)])
      all |= narrowed(GroupPart(layout.processors, g));
  *out = all;
  return true;
}

DWORD SetProcessProcessorsInGroups(DWORD pid, const GroupLayout& layout, const CpuSet& processors) {
  CpuSet give = processors & layout.processors;
  const CpuSet beyond = give & layout.unreachable;
  give.Without(layout.unreachable);
  if (give.Empty()) return beyond.Empty() ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED;
  const CpuSet reach = Reachable(layout);
  const bool every = give == reach;

  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_SET_LIMITED_INFORMATION |
                                   (layout.groups == 1 ? PROCESS_SET_INFORMATION | PROCESS_QUERY_INFORMATION : 0),
                               FALSE, pid);
  if (!process) return GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
  DWORD err = 0;
  if (layout.groups == 1) {
    err = SetMask(process, static_cast<DWORD_PTR>(MaskOf(give, 0)));
  } else {
    err = PlaceThreads(process, pid, layout, give);
  }
  if (layout.CpuSets()) {
    std::vector<ULONG> ids;
    if (!every)
      for (const auto& cpu : layout.ids)
        if (give.Has(cpu.first)) ids.push_back(cpu.second);
    if (!SetProcessDefaultCpuSets(process, ids.empty() ? nullptr : ids.data(), static_cast<ULONG>(ids.size())) && !err)
      err = GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER;
  }
  CloseHandle(process);
  if (err) return err;
  return beyond.Empty() ? 0 : ERROR_NOT_SUPPORTED;
}

namespace {

DWORD PlaceThreads(HANDLE process, DWORD pid, const GroupLayout& layout, const CpuSet& give) {
  DWORD err = 0;
  std::vector<int> wanted;
  for (int g = 0; g < layout.groups; ++g)
    if (!GroupPart(give, g).Empty()) wanted.push_back(g);
  const std::vector<int> in = ProcessGroups(process);
  bool spread = false;
  for (int g : wanted) spread |= std::find(in.begin(), in.end(), g) == in.end();

  // Threads that start during the walk are listed by a later round.
  std::vector<Placed> threads;
  for (int round = 0; round < 8; ++round) {
    bool fresh = false;
    for (DWORD tid : ThreadIds(pid)) {
      bool known = false;
      for (const Placed& p : threads) known |= p.tid == tid;
      if (known) continue;
      fresh = true;
      HANDLE h = OpenThread(THREAD_QUERY_LIMITED_INFORMATION | THREAD_SET_INFORMATION, FALSE, tid);
      if (!h) {
        if (GetLastError() == ERROR_ACCESS_DENIED && !err) err = ERROR_ACCESS_DENIED;
        continue;
      }
      Placed p = {tid, h, {}, -1};
      if (!GetThreadGroupAffinity(h, &p.now)) {
        CloseHandle(h);
        continue;
      }
      threads.push_back(p);
    }
    if (!fresh) break;
  }

  // Each thread's group: its own where the rule has processors there, else
  // the rule's group that has fewest; then a rule's group with none takes
  // one from the group that has most, while the process is not in it yet.
  std::map<int, int> count;
  for (int g : wanted) count[g] = 0;
  for (Placed& p : threads)
    if (count.count(p.now.Group)) {
      p.to = p.now.Group;
      count[p.to]++;
    }
  for (Placed& p : threads)
    if (p.to < 0) {
      int best = wanted[0];
      for (int g : wanted)
        if (count[g] < count[best]) best = g;
      p.to = best;
      count[best]++;
    }
  if (spread)
    for (int g : wanted) {
      if (count[g]) continue;
      int most = wanted[0];
      for (int h : wanted)
        if (count[h] > count[most]) most = h;
      if (count[most] < 2) break;
      for (auto p = threads.rbegin(); p != threads.rend(); ++p)
        if (p->to == most) {
          p->to = g;
          count[most]--;
          count[g]++;
          break;
        }
    }

  for (Placed& p : threads) {
    GROUP_AFFINITY to = {};
    to.Group = static_cast<WORD>(p.to);
    to.Mask = MaskOf(give, p.to);
    // Where the sets will narrow it, an affinity that keeps every processor
    // of the rule in its group may stay wider.
    const bool keep =
        p.now.Group == p.to && (layout.CpuSets() ? (p.now.Mask & to.Mask) == to.Mask : p.now.Mask == to.Mask);
    if (!keep && !SetThreadGroupAffinity(p.handle, &to, nullptr)) {
      const DWORD why = GetLastError();
      std::vector<DWORD> still = ThreadIds(pid);
      // A thread that has ended meanwhile is no failure.
      if (!err && std::find(still.begin(), still.end(), p.tid) != still.end())
        err = why ? why : ERROR_INVALID_PARAMETER;
    }
    CloseHandle(p.handle);
  }
  return err;
}

}  // namespace

std::string UnreachableNote(const GroupLayout& layout, const CpuSet& processors) {
  const CpuSet beyond = processors & layout.unreachable;
  if (beyond.Empty()) return "";
  return "CPU " + FormatCpuSet(beyond) + " cannot be reached by this " + std::to_string(kMaskBits) +
         "-bit build, whose masks name processors 0 to " + std::to_string(kMaskBits - 1) +
         " of each processor group; the 64-bit build reaches them.";
}
