// The command line's work on the working folder's rules file: each reads the
// file, and --set and --remove write it through the same safe save as
// "&Save", also while a copy runs in the folder.
#include <string.h>

#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "process/globals.h"
#include "ui/options.h"
#include "ui/ui.h"
#include "util/cpulist.h"

namespace {

// Read as at start; false after the reason on standard error.
bool Load() {
  rulesErrorsInBox = false;
  if (LoadRules()) return true;
  TellUnreadRules(NULL);
  return false;
}

}  // namespace

int ListRules() {
  if (!Load()) return 1;
  for (int i = 0; i < container.count; i++) {
    const ENTRY* e = static_cast<const ENTRY*>(container.items[i].data);
    if (!e || !e->mask) continue;  // a mask of 0 is no rule
    // The path first, as stored; the two fields after the last tabs are ours.
    printf("%s\t%s\t0x%lx\n", e->name, FormatCpuList(e->mask, ",").c_str(), (unsigned long)e->mask);
  }
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Complain("could not write the list");
    return 1;
  }
  return 0;
}

int SetRule(const Options& options) {
  DWORD present = GetCPUMask();
  DWORD mask = options.mask ? options.mask : present;
  if (options.action == Options::kRemove) mask = present;
  if (mask & ~present) {
    Complain("processors " + FormatCpuList(mask & ~present, ",") + " are not on this system (it has " +
             FormatCpuList(present, ",") + ")");
    return 2;
  }
  if (!Load()) return 1;

  ENTRY entry;
  memset(&entry, 0, sizeof entry);
  lstrcpynA(entry.name, options.path.c_str(), sizeof entry.name);
  entry.mask = mask;
  // The system mask is no rule, as with "&Default" and "&Save".
  bool keep = mask != present;
  int removed = 0;
  bool refused = false;
  // Made on the file as it is just before the write, so that a running
  // copy's save since the reading above is not undone.
  BOOL saved = ChangeRules(NULL, [&] {
    removed = 0;
    for (;;) {  // every rule of that path, as a hand-edited file may hold two
      int before = container.GetCount();
      container.DeleteOldies(entry);
      if (container.GetCount() == before) break;
      removed++;
    }
    if (!keep && !removed) return false;
    if (keep && container.Add(&entry, sizeof entry) < 0) {
      refused = true;
      return false;
    }
    return true;
  });
  if (!saved) {
    if (refused) Complain("cannot store a rule for " + options.path);
    else if (!keep && !removed) Complain("no rule for " + options.path);
    return 1;
  }
  // Only a stored rule is applied: a command that failed changes nothing.
  lstrcpynA(fname, entry.name, sizeof fname);
  EnumProcs(MyProcessEnumerator_Set, (LONG)mask);
  return 0;
}
