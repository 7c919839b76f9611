#include "process/status.h"

#include <string.h>

#include <map>
#include <mutex>
#include <string_view>

#include "platform/ascii.h"
#include "process/affinity.h"
#include "process/enum.h"
#include "rules/at_rule.h"
#include "rules/container.h"
#include "util/cpulist.h"

namespace {

// PROCESS_ALL_ACCESS as the pass asks it, so that an open that succeeds here
// is one the pass's set would have too.
const DWORD kFullAccess = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x0FFF;

struct Walk {
  std::vector<RuleStatus>* rules;
  std::map<std::string, size_t, std::less<>> byName;  // folded path: index in rules
  std::string folded;                                 // kept from call to call
};

// An "@" rule holds where the process has exactly the processors it gives
// here; a mask rule, as the pass compares, on processors 0 to 31 alone.
bool Holds(const RuleStatus& rule, const InstanceStatus& i) {
  return rule.at.empty() ? rule.given && i.mask == rule.given : !rule.set.here.Empty() && i.processors == rule.set.here;
}

InstanceState Look(const RuleStatus& rule, InstanceStatus* i) {
  const DWORD pid = i->pid;
  i->mask = 0;
  HANDLE process = OpenProcess(kFullAccess, FALSE, pid);
  if (!process) {
    DWORD err = GetLastError();
    if (err != ERROR_ACCESS_DENIED)
      return err == ERROR_INVALID_PARAMETER ? InstanceState::kEnded : InstanceState::kRefused;
    // Not ours to change, but its processors may be read: someone else may
    // have given it the rule's. The wide read asks for the right to change
    // it; the mask, all one group holds, needs only the right to query.
    if (!GetProcessProcessors(pid, &i->processors)) {
      process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
      if (!process) return InstanceState::kOtherUser;
      DWORD_PTR own = 0, system = 0;
      const BOOL read = GetProcessAffinityMask(process, &own, &system);
      CloseHandle(process);
      if (!read) return InstanceState::kOtherUser;
      i->processors = CpuSet::FromMask(own);
    }
    i->mask = i->processors.Low32();
    return Holds(rule, *i) ? InstanceState::kHeld : InstanceState::kOtherUser;
  }
  const bool ok = GetProcessProcessors(pid, &i->processors);
  DWORD err = GetLastError();
  if (!ok) {
    // Gone since the open, or no longer ours: as the open would tell now.
    HANDLE again = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!again) err = ERROR_INVALID_PARAMETER;
    else CloseHandle(again);
  }
  i->mask = i->processors.Low32();
  const bool none = rule.at.empty() ? !rule.given : rule.set.here.Empty();
  InstanceState state = !ok    ? (err == ERROR_INVALID_PARAMETER ? InstanceState::kEnded : InstanceState::kRefused)
                        : none ? InstanceState::kAbsent
                        : Holds(rule, *i) ? InstanceState::kHeld
                                          : InstanceState::kNotPinned;
  DWORD_PTR allowedMask = 0;
  if (state == InstanceState::kNotPinned && GetProcessAllowedMask(process, &allowedMask)) {
    // The kernel gives what the group allows of a rule, or refuses a rule it
    // allows none of. The allowed mask tells processors 0 to 63 alone.
    const CpuSet want = rule.at.empty() ? CpuSet::FromMask(rule.given) : rule.set.here;
    const int known = static_cast<int>(sizeof allowedMask * 8);
    CpuSet allowed = CpuSet::FromMask(allowedMask);
    if (want.Highest() >= known) allowed.AddRange(known, CpuSet::kLimit - 1);
    if (!allowed.Contains(want)) {
      const CpuSet cut = want & allowed;
      const CpuSet has = rule.at.empty() ? CpuSet::FromMask(i->mask) : i->processors;
      if (cut.Empty()) state = InstanceState::kDisjoint;
      else if (has == cut) state = InstanceState::kConfined;
    }
  }
  CloseHandle(process);
  if (!ok) {
    i->mask = 0;
    i->processors = CpuSet();
  }
  return state;
}

// The callback's value is 32 bits wide, too narrow for a pointer on 64-bit
// builds: the walk in progress is here instead, one at a time.
std::mutex walkLock;
Walk* current;

int Visit(DWORD pid, WORD, const char* path, LONG) {
  if (!path[0]) return 1;
  Walk* walk = current;
  walk->folded.assign(path);
  FoldAsciiInPlace(&walk->folded[0]);
  auto at = walk->byName.find(std::string_view(walk->folded));
  if (at == walk->byName.end()) return 1;
  RuleStatus& rule = (*walk->rules)[at->second];
  if (rule.running.empty()) rule.running = path;
  InstanceStatus instance;
  instance.pid = pid;
  instance.state = Look(rule, &instance);
  if (instance.state == InstanceState::kHeld) rule.held++;
  rule.instances.push_back(instance);
  return 1;
}

void CountThreads(std::vector<RuleStatus>* rules) {
  std::map<DWORD, DWORD> threads;
  for (const RuleStatus& r : *rules)
    for (const InstanceStatus& i : r.instances) threads[i.pid] = 0;
  if (threads.empty()) return;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry)) {
    auto at = threads.find(entry.th32ProcessID);
    if (at != threads.end()) at->second = entry.cntThreads;
  }
  CloseHandle(snap);
  for (RuleStatus& r : *rules)
    for (InstanceStatus& i : r.instances) {
      i.threads = threads[i.pid];
      // A process missing from the snapshot had ended by then.
      if (!i.threads && i.state != InstanceState::kEnded) {
        if (i.state == InstanceState::kHeld) r.held--;
        i.state = InstanceState::kEnded;
      }
      r.threads += i.threads;
    }
}

// A rule's path is stored folded, and matches a file of any case: each part
// in turn is looked for in its folder, when the path as stored names nothing.
bool AnyCaseExists(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  if (path.empty() || (path[0] != '/' && path[0] != '\\')) return false;
  std::string found;  // the parts found so far, as the file system spells them
  size_t at = 0;
  while (at < path.size()) {
    size_t start = path.find_first_not_of("/\\", at);
    if (start == std::string::npos) break;
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    std::string next = found + "/" + part;
    if (GetFileAttributesA(next.c_str()) == INVALID_FILE_ATTRIBUTES) {
      WIN32_FIND_DATAA data;
      HANDLE search = FindFirstFileA((found + "/*").c_str(), &data);
      if (search == INVALID_HANDLE_VALUE) return false;
      bool match = false;
      do {
        size_t n = strnlen(data.cFileName, sizeof data.cFileName);
        match = SameFoldedAscii(data.cFileName, n, part.data(), part.size());
      } while (!match && FindNextFileA(search, &data));
      if (match) next = found + "/" + data.cFileName;
      FindClose(search);
      if (!match) return false;
    }
    found = next;
    at = end;
  }
  return true;
}

}  // namespace

bool ReadStatus(std::vector<RuleStatus>* out, const Topology* given) {
  out->clear();
  Walk walk;
  walk.rules = out;
  const DWORD present = GetCPUMask();
  const CpuSet system = GetSystemProcessors();
  {
    std::lock_guard<std::mutex> hold(containerLock);
    for (int i = 0; i < container.count; i++) {
      const ENTRY* e = container.At(i);
      if (!e) continue;
      std::string at;
      if (!e->mask && !AtTextAt(container, i, &at)) continue;
      std::string name(e->name, strnlen(e->name, sizeof e->name));
      std::string key = FoldedAscii(name);
      // The first rule of a path is the one that holds, as for the pass.
      if (!walk.byName.emplace(key, out->size()).second) continue;
      RuleStatus rule;
      rule.path = name;
      rule.mask = e->mask;
      rule.given = e->mask & present;
      rule.at = at;
      out->push_back(rule);
    }
  }
  // The map is read once, and only for a rule that names a set.
  Topology own;
  bool read = given != nullptr;
  for (RuleStatus& r : *out) {
    if (r.at.empty()) {
      r.set = ResolveMask(r.mask, system);
      continue;
    }
    if (!read) {
      DWORD error = 0;
      for (char c : r.at)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) read = true;
      if (read && !ReadTopology(&own, &error)) own = Topology();
    }
    r.set = ResolveAtText(r.at, given ? *given : own, system);
  }
  if (out->empty()) return true;
  {
    std::lock_guard<std::mutex> one(walkLock);
    current = &walk;
    bool walked = EnumProcs(Visit, 0) != 0;
    current = nullptr;
    if (!walked) return false;
  }
  CountThreads(out);
  // A running instance shows its file; the others are looked for.
  for (RuleStatus& r : *out) r.exists = !r.running.empty() || AnyCaseExists(r.path);
  return true;
}

bool AllHeld(const std::vector<RuleStatus>& rules) {
  for (const RuleStatus& r : rules)
    for (const InstanceStatus& i : r.instances)
      if (i.state != InstanceState::kHeld && i.state != InstanceState::kOtherUser && i.state != InstanceState::kEnded &&
          i.state != InstanceState::kConfined)
        return false;
  return true;
}

const char* StateText(InstanceState state) {
  switch (state) {
    case InstanceState::kHeld:
      return "held";
    case InstanceState::kNotPinned:
      return "not held: not pinned yet (no pass has set it)";
    case InstanceState::kOtherUser:
      return "not held: another user's process";
    case InstanceState::kRefused:
      return "not held: refused by the system";
    case InstanceState::kAbsent:
      return "not held: the rule names processors this machine lacks";
    case InstanceState::kConfined:
      return "not held: confined by its control group";
    case InstanceState::kDisjoint:
      return "not held: its control group allows none of the rule's processors";
    case InstanceState::kEnded:
      return "ended";
  }
  return "";
}

std::string InstanceText(const InstanceStatus& instance) {
  if (instance.state == InstanceState::kConfined)
    return "not held: confined to CPU " + FormatCpuSet(instance.processors) + " by its control group";
  return StateText(instance.state);
}

const char* StateKey(InstanceState state) {
  switch (state) {
    case InstanceState::kHeld:
      return "held";
    case InstanceState::kNotPinned:
      return "not-pinned";
    case InstanceState::kOtherUser:
      return "other-user";
    case InstanceState::kRefused:
      return "refused";
    case InstanceState::kAbsent:
      return "absent-processors";
    case InstanceState::kConfined:
      return "confined";
    case InstanceState::kDisjoint:
      return "outside-control-group";
    case InstanceState::kEnded:
      return "ended";
  }
  return "";
}
