// A GUI program starts with no console, so what it prints would be lost:
// the console it was started from takes standard output and error, unless
// they were sent somewhere already (a file, a pipe), and its Ctrl+C.
#include <stdio.h>

#include "platform/win.h"

namespace {

bool Usable(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

struct ParentConsole {
  ParentConsole() {
    bool out = Usable(STD_OUTPUT_HANDLE), err = Usable(STD_ERROR_HANDLE);
    // Attached also when both go elsewhere: Ctrl+C there reaches the program.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && freopen("CONOUT$", "w", stdout)) setvbuf(stdout, NULL, _IONBF, 0);
    if (!err && freopen("CONOUT$", "w", stderr)) setvbuf(stderr, NULL, _IONBF, 0);
  }
} parentConsole;

}  // namespace
