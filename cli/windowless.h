// The program with no windows: the command line and --headless alone.
#pragma once

// Its whole run: the exit status. The plain start, which would open the
// tray icon, is refused (status 2).
int RunWindowless(int argc, char** argv);
