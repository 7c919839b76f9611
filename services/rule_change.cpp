#include "services/rule_change.h"

#include <string.h>

#include "platform/ascii.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "services/rules_file.h"

RuleChange ChangeRule(HWND owner, const char* path, DWORD mask, bool onlyHeld) {
  RuleChange done;
  const DWORD present = GetCPUMask();
  if (!mask) mask = present;
  ENTRY entry;
  memset(&entry, 0, sizeof entry);
  lstrcpynA(entry.name, path, sizeof entry.name);
  FoldAsciiInPlace(entry.name);
  entry.mask = mask;
  StoreNote note;
  done.saved = StoreRule(owner, entry, mask != present, onlyHeld, &note);
  done.held = note.held;
  done.refused = note.refused;
  // A change that was not saved would be undone by the next start, or by
  // the next reading of a file that someone else changed.
  if (!done.saved) return done;
  lstrcpynA(fname, entry.name, sizeof fname);
  TakeSetCount();
  EnumProcs(MyProcessEnumerator_Set, (LONG)mask);
  done.applied = TakeSetCount();
  return done;
}
