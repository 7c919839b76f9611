// The resident program: its global state, the main dialog and the tray icon.
#pragma once

#include <functional>
#include <string>

#include "platform/win.h"
#include "rules/mydata.h"

extern HINSTANCE HInstance;
extern HICON icon;
extern HANDLE thread;

// Tray callback message: the mouse message arrives in lParam.
#define WM_TRAYNOTIFY (WM_USER + 1)
// Posted to the window of WatchRules when the rules file has become unreadable.
#define WM_RULESUNREAD (WM_USER + 20)

// Mask bit i <-> checkbox 200 + i.
#define IDC_LIST 101
#define IDC_CPU0 200
#define IDC_UPDATE 4
#define IDC_DEFAULT 5
#define IDC_EXIT 3

// The rules window "RULES": every stored rule, one a row.
#define IDC_RULES 301
#define IDC_REMOVE 302

// The icon's menu.
#define IDM_OPEN 40001
#define IDM_RULES 40002
#define IDM_LOGIN 40003
#define IDM_EXIT 40004

INT_PTR CALLBACK MainDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// A walk's callback: adds the process to the dialog's list (ventana's
// IDC_LIST) with its mask.
int MyProcessEnumerator_Fill(DWORD pid, WORD reserved, const char* path, LONG user);
INT_PTR CALLBACK RulesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// The text of a rule's row: its path, then its processors as a list, marked
// when present (the system mask) has none of them.
std::string RuleRow(const ENTRY& rule, DWORD present);
// Shows the rules window, or brings the one already open to the front.
void OpenRulesWindow();
// When the rules window is open: ends it, and the program is ended as by
// "&Exit" once it has gone; true then.
bool ExitAfterRulesWindow();
// Shows the icon's menu at the pointer and does what is picked, for the
// main dialog dlg.
void TrayMenu(HWND dlg);
void TrayMenuCommand(HWND dlg, UINT cmd);  // a menu id, picked now or later
BOOL TrayMessage(HWND wnd, DWORD msg, UINT id, HICON ic, const char* tip);

// Gives the list box the horizontal extent of its widest entry, in its own
// font, so that every entry can be read whole by scrolling, and brings it
// back to the left edge.
void FitListWidth(HWND list);

// The system's text for an error code, on one line and ending in a full stop.
std::string ErrorText(DWORD error);
// True when path names a folder, also through a link.
bool IsFolder(const char* path);
// Tells the user, in a message box over owner and as one line on standard
// error ("quorvane: " first), that the rules file could not be read or
// written, and why: "<action> <full path of file>: <text of error>."
void ShowRulesError(HWND owner, const char* action, const char* file, DWORD error);
// The same with the reason in words: "<action> <full path of file>: <why>".
void ShowRulesProblem(HWND owner, const char* action, const char* file, const std::string& why);
// False on the command line and with no dialog: standard error alone.
extern bool rulesErrorsInBox;

// Reads data.txt into container; false when the file is there but could not
// be read. Then, until it is read again, every save is refused, so that rules
// this run could not read are never replaced.
bool LoadRules();
// Tells the user, over owner, when the file could not be read last time.
void TellUnreadRules(HWND owner);
// Reads data.txt again when it is not the file last read or written here (an
// edit, a replace) or could not be read last time: its rules replace
// container, swapped under containerLock. One that cannot be read, or has
// been taken away, keeps the rules held. True only when it has just become unreadable, for
// the user to be told once.
bool ReloadRules();
// The enforcement thread's step before each pass: ReloadRules, telling the
// window of WatchRules (WM_RULESUNREAD) when the file has become unreadable.
void RulesBeforePass();
void WatchRules(HWND window);
// Counts the lists that replaced container, so that a window showing the
// rules can tell it must fill again.
unsigned long RulesLoads();
// Writes container to data.txt, read again first if it changed; when it
// cannot (or may not), tells the user why and returns FALSE with
// GetLastError saying so.
BOOL SaveRules(HWND owner);
// Reads data.txt again if it changed, makes the change on container (under
// containerLock) and saves as SaveRules does, all under the file's lock: no
// save of this program comes between the reading and the writing, and
// another program's can only in the moment of the write itself. A change
// that answers false writes nothing and returns FALSE.
BOOL ChangeRules(HWND owner, const std::function<bool()>& change);
// Reads data.txt again if it changed, replaces the rule of the entry's path
// by the entry (or only removes it when keep is false), and saves as
// SaveRules does. The list keeps the change even when the save fails.
BOOL StoreRule(HWND owner, const ENTRY& rule, bool keep);
// Reads data.txt again if it changed, removes the rule of that path and saves
// as SaveRules does. When the save fails the rule is put back, still in force.
BOOL RemoveRule(HWND owner, const char* path);

// Saves the rules (telling the user when that fails) and stops and joins the
// enforcement thread. Only the first call after ResetExitSteps acts; every
// call returns the program's exit status: 0, or 1 when the rules were not saved.
int ExitSteps(HWND owner);
void ResetExitSteps();

// The message by which a second start in this working folder asks the
// running copy to show its dialog (registered by AnotherCopyRuns).
extern UINT showRequest;
// True when a copy already runs in this working folder; it has been asked
// to show its dialog when askToShow. Otherwise this copy holds the folder
// until it ends.
bool AnotherCopyRuns(bool askToShow = true);
