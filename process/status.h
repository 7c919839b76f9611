// What the rules hold now: for each rule, its running instances and, for
// each one not on the rule's processors, why. A look only: nothing is set.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"
#include "process/topology.h"
#include "rules/mydata.h"
#include "util/cpuset.h"

enum class InstanceState {
  kHeld,       // on the processors of its rule that this machine has
  kNotPinned,  // ours to change, but elsewhere: no pass has set it yet
  kOtherUser,  // another user's process: this user may not change it
  kRefused,    // the system would not give its mask
  kAbsent,     // the rule names none of this machine's processors
  kConfined,   // on the rule's processors that its control group allows, not all of them
  kDisjoint,   // its control group allows none of the rule's processors
  kEnded,      // gone while it was looked at
};

// How a rule's processors come out on this machine: an "@" rule's text is
// resolved here, against this machine's map and the processors this copy
// may give, at each load of the rules and when those processors change.
enum class SetState {
  kHere,      // every processor and set it names is here
  kPart,      // it gives some processors; some it names, or a set of it, are not here
  kNoneHere,  // it names nothing this copy may give: its processes keep theirs
  kBad,       // no list of processors or sets that this version reads
};

struct ResolvedSet {
  SetState state = SetState::kBad;
  CpuSet named;     // its numbers and its sets' processors on this machine
  CpuSet here;      // of those, the ones this copy may give a process
  std::string why;  // for all but kHere: what names nothing here, or why it is unread
};

// The text after a rule's '@' on this map and these processors
// (GetSystemProcessors); the map is read only for a text with a set word.
ResolvedSet ResolveAtText(const std::string& text, const Topology& map, const CpuSet& system);
// The same for a mask rule.
ResolvedSet ResolveMask(DWORD mask, const CpuSet& system);
// One token for scripts: "here", "partly-here", "none-here", "unreadable".
const char* SetStateKey(SetState state);

struct InstanceStatus {
  DWORD pid = 0;
  DWORD threads = 0;  // 0 when the snapshot did not hold it
  DWORD mask = 0;     // processors 0 to 31 it has; 0 when unread
  CpuSet processors;  // every processor it has; empty when unread
  InstanceState state = InstanceState::kHeld;
};

struct RuleStatus {
  std::string path;     // as stored
  std::string running;  // as the system names the running file; "" when none runs
  DWORD mask = 0;       // the rule's; 0 for an "@" rule
  DWORD given = 0;      // of those, the ones this machine has
  std::string at;       // an "@" rule's text after the '@'; "" for a mask rule
  ResolvedSet set;      // the rule's processors, resolved here, for either kind
  bool exists = false;  // a file is at the path
  std::vector<InstanceStatus> instances;
  DWORD threads = 0;
  int held = 0;
};

// One walk over the processes for the rules of container (mask 0 is no
// rule, but for an "@" rule); false when the process list could not be read.
// map: this machine's, read here when null and some rule needs it.
bool ReadStatus(std::vector<RuleStatus>* out, const Topology* map = nullptr);
// True when every instance that this user may change is held.
bool AllHeld(const std::vector<RuleStatus>& rules);
// Short words for the state: "held", "not pinned", ...
const char* StateText(InstanceState state);
// The instance's state in words, with the processors where they tell more.
std::string InstanceText(const InstanceStatus& instance);
// The same as one token for scripts: "held", "not-pinned", ...
const char* StateKey(InstanceState state);
