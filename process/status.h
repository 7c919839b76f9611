// What the rules hold now: for each rule, its running instances and, for
// each one not on the rule's processors, why. A look only: nothing is set.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"
#include "rules/mydata.h"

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

struct InstanceStatus {
  DWORD pid = 0;
  DWORD threads = 0;  // 0 when the snapshot did not hold it
  DWORD mask = 0;     // processors 0 to 31 it has; 0 when unread
  InstanceState state = InstanceState::kHeld;
  std::string path;  // the program it runs, as the system names the file
};

struct RuleStatus {
  std::string path;     // as stored
  std::string running;  // as the system names the running file; "" when none runs
  DWORD mask = 0;       // the rule's
  DWORD given = 0;      // of those, the ones this machine has
  bool exists = false;  // a file is at the path
  std::vector<InstanceStatus> instances;
  DWORD threads = 0;
  int held = 0;
  std::string from = "data.txt";  // or "rules.d/NAME", whose rules are read-only
  bool pattern = false;           // the path is a pattern: its instances may run several programs
};

// One walk over the processes for the rules of container and of dirRules
// (mask 0 is no rule), each instance under the rule that holds it as the
// pass finds it (HoldingRule); false when the process list could not be read.
bool ReadStatus(std::vector<RuleStatus>* out);
// True when every instance that this user may change is held.
bool AllHeld(const std::vector<RuleStatus>& rules);
// Short words for the state: "held", "not pinned", ...
const char* StateText(InstanceState state);
// The instance's state in words, with the processors where they tell more.
std::string InstanceText(const InstanceStatus& instance);
// The same as one token for scripts: "held", "not-pinned", ...
const char* StateKey(InstanceState state);
