// --list and --status: the rules the file holds, and how their programs run.
#include <stdio.h>

#include <mutex>
#include <string>
#include <vector>

#include "cli/command_steps.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "process/status.h"
#include "process/topology.h"
#include "rules/container.h"
#include "rules/mydata.h"
#include "services/errors.h"
#include "services/paths.h"
#include "util/cpulist.h"

namespace {

// With no map, no rule equals a set: the commands go on without the field.
Topology MapOrNone() {
  Topology map;
  DWORD error = 0;
  if (!ReadTopology(&map, &error)) map = Topology();
  return map;
}

// " (from rules.d/NAME, read-only)" for a rule that data.txt does not hold.
std::string FromText(const RuleStatus& r) {
  return r.from == "data.txt" ? std::string() : " (from " + OnOneLine(r.from) + ", read-only)";
}

std::string StatusText(const RuleStatus& r, const std::string& set) {
  // A pattern is its own name: the programs it holds are on their instances' lines.
  std::string out = OnOneLine(r.running.empty() || r.pattern ? r.path : r.running) + FromText(r) + "  CPU " +
                    FormatCpuList(r.mask, ",");
  if (!set.empty()) out += " = " + set;
  if (r.given != r.mask) out += " (here " + (r.given ? FormatCpuList(r.given, ",") : std::string("none")) + ")";
  out += ": ";
  if (r.instances.empty()) {
    out += "not running";
    if (!r.exists && !r.pattern) out += "; no program at this path";
    return out + "\n";
  }
  out += std::to_string(r.instances.size()) + (r.instances.size() == 1 ? " instance, " : " instances, ") +
         std::to_string(r.threads) + (r.threads == 1 ? " thread, " : " threads, ") + std::to_string(r.held) + " held\n";
  for (const InstanceStatus& i : r.instances)
    out += "  pid " + std::to_string(i.pid) + "  " + std::to_string(i.threads) +
           (i.threads == 1 ? " thread" : " threads") + (i.mask ? "  CPU " + FormatCpuList(i.mask, ",") : "") + "  " +
           InstanceText(i) + (r.pattern ? "  " + OnOneLine(i.path) : std::string()) + "\n";
  return out;
}

}  // namespace

int ListRules() {
  if (!ReadRulesFile()) return 1;
  Topology map = MapOrNone();
  std::lock_guard<std::mutex> hold(containerLock);
  for (MYDATA* list : {&container, &dirRules.rules}) {
    for (int i = 0; i < list->count; i++) {
      const ENTRY* e = list->At(i);
      if (!e || !e->mask) continue;  // a mask of 0 is no rule
      // The path first, as stored but safe to show (its tabs kept); the fields
      // after the last tabs are ours, the set name only where the rule equals
      // one, and last the file of a rule that data.txt does not hold, which
      // no set name is ("rules.d/...").
      std::string set = SetNameOf(map, e->mask);
      std::string from = list == &container ? std::string() : "\t" + OnOneLine(RuleSource(list, i));
      printf("%s\t%s\t0x%lx%s%s%s\n", OnOneLine(e->name, true).c_str(), FormatCpuList(e->mask, ",").c_str(),
             (unsigned long)e->mask, set.empty() ? "" : "\t", set.c_str(), from.c_str());
    }
  }
  return Printed("list") ? 0 : 1;
}

int ShowStatus(const Options& options) {
  if (!ReadRulesFile()) return 1;
  std::vector<RuleStatus> rules;
  if (!ReadStatus(&rules)) {
    Complain("cannot read the running processes: " + ErrorText(GetLastError()));
    return 1;
  }
  Topology map = MapOrNone();
  for (const RuleStatus& r : rules) {
    std::string set = SetNameOf(map, r.mask);
    std::string line = options.json ? StatusJson(r, set) + "\n" : StatusText(r, set);
    fputs(line.c_str(), stdout);
  }
  if (!Printed("status")) return 1;
  return AllHeld(rules) ? 0 : 1;
}
