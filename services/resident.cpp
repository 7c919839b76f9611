// A resident copy's start and stop. The single-instance check stays with
// each caller: a second tray program asks the first to show itself and ends
// quietly, a second --headless is refused with a status, and the tray
// program must ask before it touches the display.
#include "services/resident.h"

#include <cstdlib>

#include "process/enforce.h"
#include "services/errors.h"
#include "services/rules_file.h"

HANDLE thread;

namespace {
bool done;
int status;

void TellNoEnforcement(DWORD error) {
  const std::string why = ErrorText(error);
  Complain("cannot start the enforcement: " + why);
  // The dialog goes on without the passes: its user must know that only
  // what it saves is applied, and only once.
  if (rulesErrorsInBox)
    MessageBoxA(NULL,
                ("The rules cannot be enforced: " + why +
                 " A rule saved in the dialog is still applied at once to the programs running then.")
                    .c_str(),
                "Quorvane", MB_OK | MB_ICONERROR);
}
}  // namespace

BOOL StartResident(const ResidentHooks& hooks, bool enforce) {
  BOOL read = LoadRules();
  if (hooks.rulesRead) hooks.rulesRead(read);
  // The rules are in before the first pass, which runs at once.
  Thread1BeforePass = hooks.beforePass;
  Thread1AfterPass = hooks.afterPass;
  Thread1Report = hooks.report;
  // For bench/look_bench.sh only: one fixed pause between looks, in ms.
  if (const char* look = getenv("QUORVANE_BENCH_LOOK_MS"))
    if (atoi(look) > 0) Thread1LookInterval = Thread1QuickLookInterval = static_cast<DWORD>(atoi(look));
  DWORD error = ERROR_SUCCESS;
  if (enforce) {
    thread = CreateThread(NULL, 0, Thread1, NULL, 0, NULL);
    if (!thread) {
      error = GetLastError();
      TellNoEnforcement(error);
    }
  }
  // Enforcement goes on meanwhile, with what could be read: nothing.
  TellUnreadRules(NULL);
  SetLastError(error);
  return !enforce || thread != NULL;
}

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
