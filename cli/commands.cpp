// The command line's work on the working folder's rules file: each reads the
// file, and --set and --remove write it through the same safe save as
// "&Save", also while a copy runs in the folder.
#include "cli/commands.h"

#include <string.h>

#include <string>
#include <vector>

#include "cli/json.h"
#include "cli/options.h"
#include "services/paths.h"
#include "platform/ascii.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "process/topology.h"
#include "process/status.h"
#include "rules/container.h"
#include "rules/mydata.h"
#include "services/errors.h"
#include "services/rule_change.h"
#include "services/rules_file.h"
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
  // With no map, no rule equals a set: the list goes on without the field.
  Topology map;
  DWORD error = 0;
  if (!ReadTopology(&map, &error)) map = Topology();
  for (int i = 0; i < container.count; i++) {
    const ENTRY* e = container.At(i);
    if (!e || !e->mask) continue;  // a mask of 0 is no rule
    // The path first, as stored but safe to show (its tabs kept); the fields
    // after the last tabs are ours, the set name only where the rule equals one.
    std::string set = SetNameOf(map, e->mask);
    printf("%s\t%s\t0x%lx%s%s\n", OnOneLine(e->name, true).c_str(), FormatCpuList(e->mask, ",").c_str(), (unsigned long)e->mask,
           set.empty() ? "" : "\t", set.c_str());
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
  Target target;
  target.file = options.path;
  if (options.action == Options::kSet) {
    target = LookAt(options.given);
    if (target.refused) return 2;
  }
  if (!Load()) return 1;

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

int PrintMap() {
  Topology map;
  DWORD error = 0;
  if (!ReadTopology(&map, &error)) {
    Complain("this system does not tell its processor map: " + ErrorText(error));
    return 1;
  }
  // On the side, so that the table stays the same for scripts; and before
  // it, so that nobody reads the table as the machine's.
  const std::string note = ConfinementNote(map);
  if (!note.empty()) Complain(note + ": the map shows those processors alone, not the whole machine's");
  fputs(MapText(map).c_str(), stdout);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Complain("could not write the map");
    return 1;
  }
  return 0;
}

namespace {

std::string StatusText(const RuleStatus& r, const std::string& set) {
  std::string out = OnOneLine(r.running.empty() ? r.path : r.running) + "  CPU " + FormatCpuList(r.mask, ",");
  if (!set.empty()) out += " = " + set;
  if (r.given != r.mask) out += " (here " + (r.given ? FormatCpuList(r.given, ",") : std::string("none")) + ")";
  out += ": ";
  if (r.instances.empty()) {
    out += "not running";
    if (!r.exists) out += "; no program at this path";
    return out + "\n";
  }
  out += std::to_string(r.instances.size()) + (r.instances.size() == 1 ? " instance, " : " instances, ") +
         std::to_string(r.threads) + (r.threads == 1 ? " thread, " : " threads, ") + std::to_string(r.held) +
         " held\n";
  for (const InstanceStatus& i : r.instances)
    out += "  pid " + std::to_string(i.pid) + "  " + std::to_string(i.threads) +
           (i.threads == 1 ? " thread" : " threads") + (i.mask ? "  CPU " + FormatCpuList(i.mask, ",") : "") +
           "  " + InstanceText(i) + "\n";
  return out;
}

}  // namespace

int ShowStatus(const Options& options) {
  if (!Load()) return 1;
  std::vector<RuleStatus> rules;
  if (!ReadStatus(&rules)) {
    Complain("cannot read the running processes: " + ErrorText(GetLastError()));
    return 1;
  }
  // With no map, no rule equals a set, as in --list.
  Topology map;
  DWORD error = 0;
  if (!ReadTopology(&map, &error)) map = Topology();
  for (const RuleStatus& r : rules) {
    std::string set = SetNameOf(map, r.mask);
    std::string line = options.json ? StatusJson(r, set) + "\n" : StatusText(r, set);
    fputs(line.c_str(), stdout);
  }
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Complain("could not write the status");
    return 1;
  }
  return AllHeld(rules) ? 0 : 1;
}
