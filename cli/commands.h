// The command line's work on the working folder's rules file; each returns
// the program's exit status.
#pragma once

#include "cli/options.h"

int ListRules();
// This machine's processor map, one line per processor after a header.
int PrintMap();
int SetRule(const Options& options);
// --status: 0 when every instance this user may change is on its rule's
// processors, 1 otherwise or when the rules or processes could not be read.
int ShowStatus(const Options& options);
