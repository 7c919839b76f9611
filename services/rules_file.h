// The rules file of the working folder, data.txt: read at start, read again
// whenever it changed on disk, written by every save, one writer at a time.
#pragma once

#include <functional>
#include <string>

#include "platform/win.h"
#include "rules/mydata.h"

// Posted to the window of WatchRules when the rules file has become unreadable.
#define WM_RULESUNREAD (WM_USER + 20)

// Reads data.txt into container; FALSE when the file is there but could not
// be read, with GetLastError saying why. Then, until it is read again, every save is refused, so that rules
// this run could not read are never replaced.
BOOL LoadRules();
// Tells the user, over owner, when the file could not be read last time.
void TellUnreadRules(HWND owner);
// Reads data.txt again when it is not the file last read or written here (an
// edit, a replace) or could not be read last time: its rules replace
// container, swapped under containerLock. One that cannot be read, or has
// been taken away, keeps the rules held. True only when it has just become
// unreadable, for the user to be told once.
bool ReloadRules();
// The enforcement thread's step before each pass: ReloadRules, telling the
// window of WatchRules (WM_RULESUNREAD) when the file has become unreadable.
void RulesBeforePass();
void WatchRules(HWND window);
// Counts the lists that replaced container, so that a window showing the
// rules can tell it must fill again.
unsigned long RulesLoads();
// Writes container to data.txt, read again first; when it cannot (or may
// not), tells the user why and returns FALSE with GetLastError saying so.
BOOL SaveRules(HWND owner);
// In this writer's turn among every writer of the folder, whoever runs it
// (at most 10 s of waiting; one that cannot have its turn changes and saves
// nothing, tells why and returns FALSE): reads data.txt again, makes the change on container
// (under containerLock) and saves as SaveRules does, so that no save of ours
// comes between the reading and the writing; another program's can only in
// the moment of the write itself. A change that answers false writes nothing
// and returns FALSE; when the save fails, undo (if given) runs under
// containerLock before the list can be read again.
BOOL ChangeRules(HWND owner, const std::function<bool()>& change, const std::function<void()>& undo = nullptr);
// What StoreRule found.
struct StoreNote {
  bool held = false;     // the path had a rule: a mask other than 0, or an "@" line
  bool refused = false;  // the rule is one the list cannot hold: nothing written
};
// The one change of a path's rule, as ChangeRules makes it: every entry of
// the path goes (a file edited by hand may hold several, and one left would
// be in force again at the next pass), and the rule is added unless keep is
// false. With onlyHeld, a removal from a path that holds no rule writes
// nothing and returns FALSE. When the save fails the list is put back as it
// was: a change is in force only once saved.
BOOL StoreRule(HWND owner, const ENTRY& rule, bool keep, bool onlyHeld = false, StoreNote* note = nullptr);
// The same change with the rule written "name|@atText" (rules/at_rule.h): a
// rule of processors above 31, or of named sets. rule's mask is not looked at.
BOOL StoreRule(HWND owner, const ENTRY& rule, const std::string& atText, bool onlyHeld = false,
               StoreNote* note = nullptr);
