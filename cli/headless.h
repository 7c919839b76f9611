// The resident program with no dialog and no icon.
#pragma once

// Enforces the rules until the system asks the program to end, then saves
// them as "&Exit" does; the program's exit status.
int RunHeadless(const char* metrics = nullptr);
