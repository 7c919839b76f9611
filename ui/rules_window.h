// The rules window "RULES": every stored rule, one a row, with what it holds
// now; its "C&hange..." and "&Add..." ask through the processors dialog.
#pragma once

#include <string>

#include "platform/win.h"
#include "process/status.h"
#include "ui/processors.h"

#define IDC_RULES 301
#define IDC_REMOVE 302
#define IDC_CHANGE 303
#define IDC_FILTER 304
#define IDC_ADD 305

INT_PTR CALLBACK RulesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// What "C&hange..." (and "&Add...") asks of the processors dialog for a rule:
// every processor of it ticked, OK storing the choice as the rule.
ProcessorsAsk ChangeAsk(const RuleStatus& rule);
// The text of a rule's row, its columns (the list's) apart by tabs: the program's file
// name and its folder (as the running file is named, where one runs), its
// processors as a list, marked when present (the system mask) has none of
// them, and its instances and their state.
std::string RuleRow(const RuleStatus& rule, DWORD present);
// Shows the rules window, or brings the one already open to the front.
void OpenRulesWindow();
// When the rules window is open: ends it, and the program is ended as by
// "&Exit" once it has gone; true then.
bool ExitAfterRulesWindow();
