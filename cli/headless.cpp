// The resident program with no dialog and no icon: the enforcement thread
// alone, until the system asks the program to end.
#include "cli/headless.h"

#include "process/enforce.h"
#include "process/globals.h"
#include "services/errors.h"
#include "services/exit.h"
#include "services/instance.h"
#include "services/rules_file.h"

namespace {

HANDLE stopEvent;

// Each pass first takes in what others wrote to the file meanwhile (a
// --set, a hand edit); a file that has just become unreadable is told.
void BeforePass() {
  if (ReloadRules()) TellUnreadRules(NULL);
}

BOOL WINAPI OnControl(DWORD event) {
  SetEvent(stopEvent);
  // For any event but these the system ends the process when the handler
  // returns, which must not come before the rules are saved: the main
  // thread's return ends it instead.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

int RunHeadless() {
  rulesErrorsInBox = false;
  if (AnotherCopyRuns(false)) {
    Complain("Quorvane already runs in this folder");
    return 1;
  }
  stopEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
  if (!stopEvent || !SetConsoleCtrlHandler(OnControl, TRUE)) {
    Complain("cannot wait for the end: " + ErrorText(GetLastError()));
    return 1;
  }
  if (!ForwardSessionEnd(OnControl)) {
    Complain("cannot watch for the end of the session: " + ErrorText(GetLastError()));
    return 1;
  }
  LoadRules();
  Thread1BeforePass = BeforePass;
  thread = CreateThread(NULL, 0, Thread1, NULL, 0, NULL);
  if (!thread) {
    Complain("cannot start the enforcement: " + ErrorText(GetLastError()));
    return 1;
  }
  // Enforcement goes on meanwhile, with what could be read: nothing.
  TellUnreadRules(NULL);
  WaitForSingleObject(stopEvent, INFINITE);
  return ExitSteps(NULL);
}
