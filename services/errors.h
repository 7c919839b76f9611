// How the program tells what went wrong: the system's text for an error, the
// rules file's failures (a box and standard error), and one-line messages of
// its own on the standard streams.
#pragma once

#include <string>

#include "platform/win.h"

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

// The name that the program's messages start with: the one it is run by.
extern const char* programName;

// The text on one line, whatever bytes it holds, safe to show: each control
// (C0, DEL, C1), direction mark, line or paragraph separator and each byte of
// no UTF-8 character becomes '?'; tabs may be kept, for tab-split fields.
// On a system whose 8-bit code page is not UTF-8, C0 and DEL alone.
std::string OnOneLine(const std::string& text, bool keepTabs = false);
// The program's name, ": " and the text, on one line of standard error.
void Complain(const std::string& text);
// The same on standard output, for what the user should know of a command
// that did its work; false when it could not be written.
bool Tell(const std::string& text);
