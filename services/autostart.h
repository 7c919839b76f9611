// Start at login, for this user and this working folder: a value of the
// user's Run key whose command line starts this program with --dir and the
// folder (the Linux layer keeps it as an XDG autostart entry). One value per
// folder, named after a hash of the folder's full path.
#pragma once

#include "platform/win.h"

// Whether the system holds an entry for this folder now.
bool StartAtLoginEnabled();
// Writes or removes this folder's entry; FALSE with GetLastError saying why.
BOOL SetStartAtLogin(bool on);
