// One copy of the program per working folder.
#pragma once

#include "platform/win.h"

// The message by which a second start in this working folder asks the
// running copy to show its dialog (registered by AnotherCopyRuns).
extern UINT showRequest;
// True when a copy already runs in this working folder; it has been asked
// to show its dialog when askToShow. Otherwise this copy holds the folder
// until it ends.
bool AnotherCopyRuns(bool askToShow = true);
