// One copy of the program per working folder: two would each rewrite the
// folder's data.txt with their own rules.
#include "services/instance.h"

#include <string>

#include "services/folder.h"

UINT showRequest;

bool AnotherCopyRuns(bool askToShow) {
  std::string name = FolderKey();
  if (name.empty()) return false;
  showRequest = RegisterWindowMessageA(name.c_str());
  // Held to the end of the process; the system lets it go then, also after
  // a crash. One that cannot be made leaves the question open: run.
  HANDLE held = CreateMutexA(NULL, FALSE, name.c_str());
  if (!held || GetLastError() != ERROR_ALREADY_EXISTS) return false;
  CloseHandle(held);
  if (!askToShow) return true;
  // The running copy may take the foreground that this start was given.
  AllowSetForegroundWindow(ASFW_ANY);
  if (showRequest) PostMessageA(HWND_BROADCAST, showRequest, 0, 0);
  return true;
}
