// The way out, shared by "&Exit", the end of the session and a dialog that
// could not be shown.
#include "services/exit.h"

#include "process/enforce.h"
#include "process/globals.h"
#include "services/rules_file.h"

namespace {
bool done;
int status;
}  // namespace

void ResetExitSteps() {
  done = false;
  status = 0;
}

int ExitSteps(HWND owner) {
  // At the end of a session Windows may end the process as soon as the
  // dialog has handled WM_ENDSESSION, so the steps run there, and only once.
  if (done) return status;
  done = true;
  if (!SaveRules(owner)) status = 1;
  if (thread) {
    StopThread1(thread);
    CloseHandle(thread);
    thread = NULL;
  }
  return status;
}
