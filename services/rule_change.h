// A change of one program's rule, as every way of making one makes it: the
// main dialog's "&Save", the rules window's "C&hange..." and "&Remove", and
// --set and --remove.
#pragma once

#include <string>

#include "platform/win.h"
#include "process/enforce.h"
#include "util/cpuset.h"

struct RuleChange {
  BOOL saved = FALSE;    // when not, the user was told why and nothing changed
  bool held = false;     // the path had a rule before
  bool refused = false;  // no rule can hold the path
  SetCount applied;      // what the apply walk did; nothing when not saved
};

// Gives the program at path (any case; stored lower-cased) the processors of
// mask, 0 or every present processor meaning all of them and no rule: every
// rule of the path goes and the new one is stored (StoreRule), and once it
// is saved its running processes get it at once (fname,
// MyProcessEnumerator_Set). With onlyHeld, a path that holds no rule is not
// freed: nothing is done.
RuleChange ChangeRule(HWND owner, const char* path, DWORD mask, bool onlyHeld = false);
// The same for processors of any number: a set of processors 0 to 31 is
// stored as the mask is, a wider one as "path|@list" (rules/at_rule.h).
// Empty, or every processor the system gives, is no rule.
RuleChange ChangeRule(HWND owner, const char* path, const CpuSet& processors, bool onlyHeld = false);
// Stores the rule "path|@atText" as written (a list, set words), resolved on
// the machine where it runs; refused (nothing stored) when the text cannot
// stand on a rule's line (HoldsAsAtText).
RuleChange ChangeRuleAt(HWND owner, const char* path, const std::string& atText, bool onlyHeld = false);
