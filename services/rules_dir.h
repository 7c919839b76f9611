// The folder rules.d beside data.txt, where a fleet's own tools put rules:
// every "*.txt" in it (the end in any case, no name that starts with a dot)
// is read in name order (bytewise) as rules of data.txt's format, read again
// whenever a file comes, goes or changes, and never written: a configuration
// manager owns them. The rules land in dirRules (rules/container.h).
#pragma once

// Reads rules.d when a file came, went or changed since the last reading (or
// always): its rules replace dirRules, swapped under containerLock. What is
// refused is told on standard error, once until it changes: a file that is
// no regular file (a folder, a FIFO, a device, a link to one), one that
// cannot be read and, in a copy that acts for other users, a link, or a file
// or the folder that another user may write. True when the rules held changed.
bool ReadRulesDir(bool always);
// The number of rules in dirRules (as RuleAndAtCount counts them), and the
// number of files they were read from.
int DirRuleCount(int* files = nullptr);
