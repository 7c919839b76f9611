// Steps the command line's commands share. Each command has its own file:
// list_status.cpp (--list, --status), set_rule.cpp (--set, --remove),
// map.cpp (--map).
#pragma once

// The working folder's rules file read as at start; false after the reason
// on standard error.
bool ReadRulesFile();
// Whether what the command printed reached standard output; false after
// saying which of it (what) could not be written.
bool Printed(const char* what);
