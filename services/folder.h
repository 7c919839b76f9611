// The working folder as every per-folder name sees it: the single instance,
// the writers' turn at data.txt and the start-at-login entry.
#pragma once

#include <string>

#include "platform/win.h"

// The full form of a name against the current folder; FALSE when there is
// none, with GetLastError saying why.
BOOL FullPathOf(const char* name, std::string* out);
// "Quorvane-" and 16 hex digits of a hash of the working folder's full path,
// its ASCII letters folded, as paths are compared everywhere else: one
// folder written in two cases is one folder. Empty when the folder has no
// full path.
std::string FolderKey();
// The same of the path as given, letters unfolded: the start-at-login name
// of earlier versions, still honoured.
std::string UnfoldedFolderKey();
