// The rules window "RULES": every stored rule, one a row, with what it holds
// now; and "CHANGE", the processors of one rule.
#pragma once

#include <string>

#include "platform/win.h"
#include "process/status.h"

#define IDC_RULES 301
#define IDC_REMOVE 302
#define IDC_CHANGE 303
#define IDC_FILTER 304
#define IDC_ADD 305
#define IDC_CHANGE_PATH 401

INT_PTR CALLBACK RulesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// The dialog of "C&hange...": lp is the RuleStatus of the rule; ends with
// IDOK once the new processors are stored and given to its instances.
INT_PTR CALLBACK ChangeDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// The text of a rule's row, its columns (the list's) apart by tabs: the program's file
// name and its folder (as the running file is named, where one runs), its
// processors as a list, marked when present (the system mask) has none of
// them, its instances and their state, and the file it comes from ("data.txt",
// or "rules.d/NAME (read-only)").
std::string RuleRow(const RuleStatus& rule, DWORD present);
// Shows the rules window, or brings the one already open to the front.
void OpenRulesWindow();
// When the rules window is open: ends it, and the program is ended as by
// "&Exit" once it has gone; true then.
bool ExitAfterRulesWindow();
