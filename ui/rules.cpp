// The rules file of the working folder: read once at start, written by every
// save. A file that is there but could not be read still holds the user's
// rules, so no save of this run may replace it.
#include "process/globals.h"
#include "ui/ui.h"

namespace {

const char kFile[] = "data.txt";
const char kUnread[] = "Could not read the rules in";

// Why the file could not be read at start; 0 when it was read or is not there.
DWORD unread;

}  // namespace

bool LoadRules() {
  int ok;
  {
    std::lock_guard<std::mutex> hold(containerLock);
    ok = container.Load(kFile);
  }
  unread = ok ? 0 : GetLastError();
  if (!ok && !unread) unread = ERROR_ACCESS_DENIED;
  return ok != 0;
}

void TellUnreadRules(HWND owner) {
  if (unread) ShowRulesError(owner, kUnread, kFile, unread);
}

BOOL SaveRules(HWND owner) {
  if (unread) {
    ShowRulesError(owner, kUnread, kFile, unread);
    SetLastError(unread);
    return FALSE;
  }
  if (container.Save(kFile)) return TRUE;
  DWORD err = GetLastError();
  ShowRulesError(owner, "Could not save the rules to", kFile, err);
  SetLastError(err);
  return FALSE;
}
