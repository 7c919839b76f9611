// --list and --status: the rules the file holds, and how their programs run.
#include <stdio.h>

#include <string>
#include <vector>

#include "cli/command_steps.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "process/affinity.h"
#include "process/status.h"
#include "process/topology.h"
#include "rules/at_rule.h"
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

// The machine's sets, worked out once for all the rules: on a machine of
// thousands of processors each is a walk over all of them.
class SetNames {
 public:
  explicit SetNames(const Topology& map) {
    for (const std::string& w : SetWordsAll(map)) {
      CpuSet set;
      std::string why;
      if (NamedSet(map, w, &set, &why)) sets_.emplace_back(w, std::move(set));
    }
  }
  // As SetNameOf: the first set that is exactly these processors.
  std::string Of(const CpuSet& processors) const {
    if (processors.Empty()) return "";
    for (const auto& s : sets_)
      if (s.second == processors) return s.first;
    return "";
  }

 private:
  std::vector<std::pair<std::string, CpuSet>> sets_;
};

std::string StatusText(const RuleStatus& r, const std::string& set) {
  std::string out = OnOneLine(r.running.empty() ? r.path : r.running);
  if (r.at.empty()) {
    out += "  CPU " + FormatCpuList(r.mask, ",");
    if (!set.empty()) out += " = " + set;
    if (r.given != r.mask) out += " (here " + (r.given ? FormatCpuList(r.given, ",") : std::string("none")) + ")";
  } else {
    // The rule as written, then what it comes to here.
    out += "  @" + OnOneLine(r.at) + "  CPU " + (r.set.named.Empty() ? "none" : FormatCpuSet(r.set.named));
    if (!set.empty()) out += " = " + set;
    if (r.set.state != SetState::kHere)
      out += " (here " + (r.set.here.Empty() ? std::string("none") : FormatCpuSet(r.set.here)) + ": " +
             OnOneLine(r.set.why) + ")";
  }
  out += ": ";
  if (r.instances.empty()) {
    out += "not running";
    if (!r.exists) out += "; no program at this path";
    return out + "\n";
  }
  out += std::to_string(r.instances.size()) + (r.instances.size() == 1 ? " instance, " : " instances, ") +
         std::to_string(r.threads) + (r.threads == 1 ? " thread, " : " threads, ") + std::to_string(r.held) + " held\n";
  for (const InstanceStatus& i : r.instances)
    out += "  pid " + std::to_string(i.pid) + "  " + std::to_string(i.threads) +
           (i.threads == 1 ? " thread" : " threads") +
           (i.processors.Empty() ? "" : "  CPU " + FormatCpuSet(i.processors)) + "  " + InstanceText(i) + "\n";
  return out;
}

}  // namespace

int ListRules() {
  if (!ReadRulesFile()) return 1;
  Topology map = MapOrNone();
  const SetNames names(map);
  const CpuSet system = GetSystemProcessors();
  for (int i = 0; i < container.count; i++) {
    const ENTRY* e = container.At(i);
    std::string at;
    // A mask of 0 is no rule, but for an "@" rule's line.
    if (!e || (!e->mask && !AtTextAt(container, i, &at))) continue;
    // The path first, as stored but safe to show (its tabs kept); the fields
    // after the last tabs are ours: the processors it names, its value as
    // stored, the set name only where the rule equals one over every
    // processor.
    if (e->mask) {
      std::string set = names.Of(CpuSet::FromMask(e->mask));
      printf("%s\t%s\t0x%lx%s%s\n", OnOneLine(e->name, true).c_str(), FormatCpuList(e->mask, ",").c_str(),
             (unsigned long)e->mask, set.empty() ? "" : "\t", set.c_str());
      continue;
    }
    const ResolvedSet resolved = ResolveAtText(at, map, system);
    std::string set = names.Of(resolved.named);
    printf("%s\t%s\t@%s%s%s\n", OnOneLine(e->name, true).c_str(),
           resolved.named.Empty() ? "-" : FormatCpuSet(resolved.named).c_str(), OnOneLine(at, true).c_str(),
           set.empty() ? "" : "\t", set.c_str());
  }
  return Printed("list") ? 0 : 1;
}

int ShowStatus(const Options& options) {
  if (!ReadRulesFile()) return 1;
  std::vector<RuleStatus> rules;
  Topology map = MapOrNone();
  if (!ReadStatus(&rules, &map)) {
    Complain("cannot read the running processes: " + ErrorText(GetLastError()));
    return 1;
  }
  const SetNames names(map);
  for (const RuleStatus& r : rules) {
    std::string set = names.Of(r.set.named);
    std::string line = options.json ? StatusJson(r, set) + "\n" : StatusText(r, set);
    fputs(line.c_str(), stdout);
  }
  if (!Printed("status")) return 1;
  return AllHeld(rules) ? 0 : 1;
}
