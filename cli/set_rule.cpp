// --set and --remove: a rule changed through the same safe save as "&Save",
// also while a copy runs in the folder.
#include <string>
#include <vector>

#include "cli/command_steps.h"
#include "cli/commands.h"
#include "platform/ascii.h"
#include "process/affinity.h"
#include "process/status.h"
#include "process/topology.h"
#include "services/errors.h"
#include "services/paths.h"
#include "services/rule_change.h"
#include "util/cpuset.h"

namespace {

bool HasWord(const std::string& text) {
  for (char c : text)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

// What an "@" rule just stored comes to on this machine (*here), and a note
// when that is not every processor and set it names: it is kept for the
// machines that have them.
std::string HereNote(const std::string& stored, const std::string& at, CpuSet* here) {
  Topology map;
  DWORD error = 0;
  if (HasWord(at) && !ReadTopology(&map, &error)) map = Topology();
  const ResolvedSet set = ResolveAtText(at, map, GetSystemProcessors());
  *here = set.here;
  if (set.state == SetState::kHere) return "";
  std::string note = "the rule for " + stored + " is stored as @" + OnOneLine(at) + ", but here it gives ";
  note += set.here.Empty() ? "no processor, so its instances keep theirs" : "only CPU " + FormatCpuSet(set.here);
  if (!set.why.empty()) note += ": " + OnOneLine(set.why);
  return note;
}

}  // namespace

int SetRule(const Options& options) {
  // A caller that gives the mask alone gives processors 0 to 31.
  const CpuSet processors = options.processors.Empty() ? CpuSet::FromMask(options.mask) : options.processors;
  const bool remove = options.action == Options::kRemove || (options.at.empty() && processors.Empty());
  const CpuSet present = GetSystemProcessors();
  if (!remove && options.at.empty()) {
    CpuSet absent = processors;
    absent.Without(present);
    if (!absent.Empty()) {
      Complain("processors " + FormatCpuSet(absent) + " are not on this system (it has " + FormatCpuSet(present) + ")");
      return 2;
    }
  }
  Target target;
  target.file = options.path;
  if (options.action == Options::kSet) {
    target = LookAt(options.given);
    if (target.refused) return 2;
  }
  if (!ReadRulesFile()) return 1;

  // Made on the file as it is just before the write, so that a running
  // copy's save since the reading above is not undone; every processor is
  // no rule, as with "&Default" and "&Save". Only a stored rule is applied:
  // a command that failed changes nothing.
  RuleChange done = !options.at.empty() ? ChangeRuleAt(NULL, target.file.c_str(), options.at, true)
                                        : ChangeRule(NULL, target.file.c_str(), remove ? CpuSet() : processors, true);
  std::string stored = target.file;
  FoldAsciiInPlace(&stored[0]);
  if (!done.saved) {
    if (done.refused) Complain("cannot store a rule for " + stored);
    // A line of mask 0 is no rule: removing only it would change nothing.
    else if (!done.held && remove) Complain("no rule for " + stored);
    // Otherwise ChangeRules has told why (a save, or another writer's turn).
    return 1;
  }
  std::vector<std::string> notes;
  if (!target.note.empty()) notes.push_back(target.note);
  CpuSet given = remove ? CpuSet() : processors;
  if (!options.at.empty()) {
    std::string here = HereNote(stored, options.at, &given);
    if (!here.empty()) notes.push_back(here);
  }
  // Stored whole all the same: another build or machine may reach them.
  std::string reach = given.Empty() ? "" : ProcessorsOutOfReach(given);
  if (!reach.empty()) notes.push_back("the rule for " + stored + " is stored, but " + reach);
  for (const std::string& note : notes)
    if (!Tell(note)) {
      Complain(std::string("the rule for ") + stored + " is stored, but this could not be told: " + note);
      return 1;
    }
  return 0;
}
