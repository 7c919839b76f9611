// The rules window "RULES": every stored rule, one a row.
#pragma once

#include <string>

#include "platform/win.h"
#include "rules/mydata.h"

#define IDC_RULES 301
#define IDC_REMOVE 302

INT_PTR CALLBACK RulesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// The text of a rule's row: its path, then its processors as a list, marked
// when present (the system mask) has none of them.
std::string RuleRow(const ENTRY& rule, DWORD present);
// Shows the rules window, or brings the one already open to the front.
void OpenRulesWindow();
// When the rules window is open: ends it, and the program is ended as by
// "&Exit" once it has gone; true then.
bool ExitAfterRulesWindow();
