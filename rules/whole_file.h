// The rules file as a whole: opened to read beside anyone, and replaced at
// once. Both wait out another program that holds the file for a moment.
#pragma once

#include <string>

#include "platform/win.h"
#include "rules/stamp.h"

// An open to read that shares everything, so that no reader, ours or
// anyone's, is kept out, nor a save's rename; INVALID_HANDLE_VALUE with
// GetLastError as CreateFileA leaves it.
HANDLE OpenSharingAll(const char* name);

// Replaces the file with text through a temporary file of a new name beside
// it, so that a failure at any point leaves the old file whole. False with
// GetLastError from the first step that failed. *wrote (if given) becomes
// the stamp of the file written, unknown when it could not be taken.
bool ReplaceWhole(const char* name, const std::string& text, FileStamp* wrote);
