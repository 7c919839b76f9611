// A change of one program's rule, as every way of making one makes it: the
// main dialog's "&Save", the rules window's "C&hange..." and "&Remove", and
// --set and --remove.
#pragma once

#include "platform/win.h"
#include "process/enforce.h"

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
