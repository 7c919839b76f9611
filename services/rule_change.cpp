#include "services/rule_change.h"

#include <string.h>

#include "platform/ascii.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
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
// else changed.
void Apply(RuleChange* done, const ENTRY& entry, const CpuSet& processors) {
  lstrcpynA(fname, entry.name, sizeof fname);
  fprocessors = processors;
  TakeSetCount();
  EnumProcs(MyProcessEnumerator_Set, processors.Wide() ? 0 : static_cast<LONG>(processors.Low32()));
  fprocessors = CpuSet();
  done->applied = TakeSetCount();
}

// Every processor the system gives.
CpuSet SystemProcessors() { return CpuSet::FromMask(GetCPUMask()); }

// The processors the text names on this machine; false when it names none
// that can be worked out here.
bool ResolveAtText(const std::string& text, CpuSet* processors) { return ParseCpuSet(text.c_str(), processors); }

}  // namespace

RuleChange ChangeRule(HWND owner, const char* path, DWORD mask, bool onlyHeld) {
  const DWORD present = GetCPUMask();
  if (!mask) mask = present;
  ENTRY entry = EntryOf(path, mask);
  StoreNote note;
  RuleChange done = Noted(StoreRule(owner, entry, mask != present, onlyHeld, &note), note);
  if (done.saved) Apply(&done, entry, CpuSet::FromMask(mask));
  return done;
}

RuleChange ChangeRule(HWND owner, const char* path, const CpuSet& processors, bool onlyHeld) {
  if (!processors.Wide()) return ChangeRule(owner, path, processors.Low32(), onlyHeld);
  const CpuSet present = SystemProcessors();
  if (present.Contains(processors) && processors.Contains(present))
    return ChangeRule(owner, path, static_cast<DWORD>(0), onlyHeld);
  ENTRY entry = EntryOf(path, 0);
  StoreNote note;
  RuleChange done = Noted(StoreRule(owner, entry, FormatCpuSet(processors), onlyHeld, &note), note);
  if (done.saved) Apply(&done, entry, processors);
  return done;
}

RuleChange ChangeRuleAt(HWND owner, const char* path, const std::string& atText, bool onlyHeld) {
  ENTRY entry = EntryOf(path, 0);
  StoreNote note;
  if (!HoldsAsAtText(atText)) {
    RuleChange done;
    done.refused = true;
    return done;
  }
  RuleChange done = Noted(StoreRule(owner, entry, atText, onlyHeld, &note), note);
  // Set words mean this machine's processors, which its map tells.
  CpuSet processors;
  if (done.saved && ResolveAtText(atText, &processors)) Apply(&done, entry, processors);
  return done;
}
