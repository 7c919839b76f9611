// The "@" rules' processors for the pass: each text resolved once against
// the map, kept while the rules and the processors stay, so that a pass
// pays a look-up for them and no resolving.
#include <string>
#include <unordered_map>

#include "process/affinity.h"
#include "process/enforce_parts.h"
#include "rules/data.h"

namespace pass {

namespace {

struct Sets {
  bool lookDue = true;
  CpuSet system;
  bool systemRead = false;
  Topology map;
  bool mapRead = false;
  unsigned long long changes = 0;
  std::unordered_map<std::string, ResolvedSet> byText;
  // The text met last: a pass meets one rule's instances in a row.
  const std::pair<const std::string, ResolvedSet>* last = nullptr;
};

Sets& TheSets() {
  static Sets sets;
  return sets;
}

bool HasWord(const std::string& text) {
  for (char c : text)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

// A load of the rules changes a record array; so may a writer's change of
// one rule. Either resolves every text again, against the map as it is then.
void LookAgain(Sets& sets) {
  sets.lookDue = false;
  const unsigned long long changes = DataChanges();
  if (changes != sets.changes) {
    sets.changes = changes;
    sets.mapRead = false;
    sets.byText.clear();
    sets.last = nullptr;
  }
  CpuSet now = GetSystemProcessors();
  if (sets.systemRead && now == sets.system) return;
  // Processors online or confinement changed: the map is another.
  sets.system = std::move(now);
  sets.systemRead = true;
  sets.mapRead = false;
  sets.byText.clear();
  sets.last = nullptr;
}

}  // namespace

void SetsPassStarts() { TheSets().lookDue = true; }

const CpuSet& SystemProcessors() { return TheSets().system; }

const ResolvedSet& ResolvedAt(const std::string& text) {
  Sets& sets = TheSets();
  if (sets.lookDue) LookAgain(sets);
  if (sets.last && sets.last->first == text) return sets.last->second;
  auto at = sets.byText.find(text);
  if (at == sets.byText.end()) {
    if (!sets.mapRead && HasWord(text)) {
      DWORD error = 0;
      if (!ReadTopology(&sets.map, &error)) sets.map = Topology();
      sets.mapRead = true;
    }
    at = sets.byText.emplace(text, ResolveAtText(text, sets.map, sets.system)).first;
  }
  sets.last = &*at;
  return at->second;
}

}  // namespace pass
