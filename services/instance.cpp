// One copy of the program per working folder: two would each rewrite the
// folder's data.txt with their own rules.
#include "services/instance.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "services/errors.h"
#include "services/folder.h"

UINT showRequest;

namespace {

// Closed on the way out, so that the last copy of a folder takes its name
// with it. Never destroyed: other objects' destructors may still run after.
std::vector<HANDLE>* const kept = new std::vector<HANDLE>;

void CloseKept() {
  for (HANDLE h : *kept) CloseHandle(h);
  kept->clear();
}

}  // namespace

bool AnotherCopyRuns(bool askToShow) {
  std::string name = FolderKey();
  if (name.empty()) return false;
  showRequest = RegisterWindowMessageA(name.c_str());
  // Held to the end of the process; the system lets it go then, also after
  // a crash. One that cannot be made leaves the question open: run. But one
  // that another start has kept in the making for the whole wait (a process
  // stopped in that moment) is a copy on its way in this folder: give way,
  // and say why, rather than run beside it.
  HANDLE held = CreateMutexA(NULL, FALSE, name.c_str());
  if (!held && GetLastError() == ERROR_TIMEOUT) {
    Complain(
        "cannot tell whether Quorvane already runs in this folder: another start has been checking for "
        "10 seconds (a stopped process?); this one gives way");
    return true;
  }
  if (!held) return false;
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    if (kept->empty()) atexit(CloseKept);
    kept->push_back(held);
    return false;
  }
  CloseHandle(held);
  if (!askToShow) return true;
  // The running copy may take the foreground that this start was given.
  AllowSetForegroundWindow(ASFW_ANY);
  if (showRequest) PostMessageA(HWND_BROADCAST, showRequest, 0, 0);
  return true;
}
