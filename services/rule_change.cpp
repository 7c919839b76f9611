#include "services/rule_change.h"

#include <string.h>

#include "platform/ascii.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "process/status.h"
#include "process/topology.h"
#include "rules/at_rule.h"
#include "services/rules_file.h"

namespace {

ENTRY EntryOf(const char* path, DWORD mask) {
  ENTRY entry;
  memset(&entry, 0, sizeof entry);
  lstrcpynA(entry.name, path, sizeof entry.name);
  FoldAsciiInPlace(entry.name);
  entry.mask = mask;
  return entry;
}

RuleChange Noted(BOOL saved, const StoreNote& note) {
  RuleChange done;
  done.saved = saved;
  done.held = note.held;
  done.refused = note.refused;
  return done;
}

// The apply walk, once the change is saved: a change that was not would be
// undone by the next start, or by the next reading of a file that someone
// else changed. An empty set of processors walks with the mask alone.
void Apply(RuleChange* done, const ENTRY& entry, DWORD mask, const CpuSet& processors) {
  lstrcpynA(fname, entry.name, sizeof fname);
  fprocessors = processors;
  TakeSetCount();
  EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(mask));
  fprocessors = CpuSet();
  done->applied = TakeSetCount();
}

bool HasWord(const std::string& text) {
  for (char c : text)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

}  // namespace

RuleChange ChangeRule(HWND owner, const char* path, DWORD mask, bool onlyHeld) {
  const DWORD present = GetCPUMask();
  if (!mask) mask = present;
  ENTRY entry = EntryOf(path, mask);
  StoreNote note;
  RuleChange done = Noted(StoreRule(owner, entry, mask != present, onlyHeld, &note), note);
  if (done.saved) Apply(&done, entry, mask, CpuSet());
  return done;
}

RuleChange ChangeRule(HWND owner, const char* path, const CpuSet& processors, bool onlyHeld) {
  // Every processor, not those of a mask: on a machine of more than 32,
  // processors 0 to 31 are a rule like any other.
  const CpuSet present = GetSystemProcessors();
  const bool all = processors.Empty() || processors == present;
  ENTRY entry = EntryOf(path, all ? 0 : processors.Low32());
  StoreNote note;
  BOOL saved = !all && processors.Wide() ? StoreRule(owner, entry, FormatCpuSet(processors), onlyHeld, &note)
                                         : StoreRule(owner, entry, !all, onlyHeld, &note);
  RuleChange done = Noted(saved, note);
  if (done.saved) Apply(&done, entry, 0, all ? present : processors);
  return done;
}

RuleChange ChangeRuleAt(HWND owner, const char* path, const std::string& atText, bool onlyHeld) {
  if (!HoldsAsAtText(atText)) {
    RuleChange done;
    done.refused = true;
    return done;
  }
  ENTRY entry = EntryOf(path, 0);
  StoreNote note;
  RuleChange done = Noted(StoreRule(owner, entry, atText, onlyHeld, &note), note);
  if (!done.saved) return done;
  // Set words mean this machine's processors, as its map tells them now.
  Topology map;
  DWORD error = 0;
  if (HasWord(atText) && !ReadTopology(&map, &error)) map = Topology();
  const ResolvedSet set = ResolveAtText(atText, map, GetSystemProcessors());
  // A rule that names nothing here leaves its processes alone, as the pass does.
  if (!set.here.Empty()) Apply(&done, entry, 0, set.here);
  return done;
}
