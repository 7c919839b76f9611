// --set and --remove: a rule changed through the same safe save as "&Save",
// also while a copy runs in the folder.
#include <string>

#include "cli/command_steps.h"
#include "cli/commands.h"
#include "platform/ascii.h"
#include "process/affinity.h"
#include "services/errors.h"
#include "services/paths.h"
#include "services/rule_change.h"
#include "util/cpulist.h"

int SetRule(const Options& options) {
  DWORD present = GetCPUMask();
  DWORD mask = options.mask ? options.mask : present;
  if (options.action == Options::kRemove) mask = present;
  if (mask & ~present) {
    Complain("processors " + FormatCpuList(mask & ~present, ",") + " are not on this system (it has " +
             FormatCpuList(present, ",") + ")");
    return 2;
  }
  Target target;
  target.file = options.path;
  if (options.action == Options::kSet) {
    target = LookAt(options.given);
    if (target.refused) return 2;
  }
  if (!ReadRulesFile()) return 1;

  // Made on the file as it is just before the write, so that a running
  // copy's save since the reading above is not undone; the system mask is
  // no rule, as with "&Default" and "&Save". Only a stored rule is applied:
  // a command that failed changes nothing.
  RuleChange done = ChangeRule(NULL, target.file.c_str(), mask, true);
  std::string stored = target.file;
  FoldAsciiInPlace(&stored[0]);
  if (!done.saved) {
    if (done.refused) Complain("cannot store a rule for " + stored);
    // A line of mask 0 is no rule: removing only it would change nothing.
    else if (!done.held && mask == present) Complain("no rule for " + stored);
    // Otherwise ChangeRules has told why (a save, or another writer's turn).
    return 1;
  }
  if (!target.note.empty() && !Tell(target.note)) {
    Complain(std::string("the rule for ") + stored + " is stored, but this could not be told: " + target.note);
    return 1;
  }
  return 0;
}
