// The tray program's entry and wiring: the command line first, then the
// resident copy with its dialog. Above both the windows and the command
// line, so that neither has to reach the other.
#include "cli/options.h"
#include "platform/win.h"
#include "process/enforce.h"
#include "services/errors.h"
#include "services/instance.h"
#include "services/resident.h"
#include "services/rules_file.h"
#include "ui/dialog.h"
#include "ui/globals.h"
#include "ui/styles.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  HInstance = instance;
  Thread1Tell = Complain;
  Options options;
  if (!ParseOptions(__argc, __argv, &options)) return 2;
  if (!EnterFolder(options)) return 2;
  if (options.action != Options::kResident) return RunOptions(options);
  // Before data.txt is read: the running copy owns it.
  if (AnotherCopyRuns()) return 0;
  InitCommonControls();
  InitStyles();
  icon = LoadIconA(HInstance, MAKEINTRESOURCE(1));
  ResidentHooks hooks;
  // Each pass first takes in what others wrote to the file meanwhile.
  hooks.beforePass = RulesBeforePass;
  hooks.afterPass = PassDone;
  // With no display the dialog fails at once and its line says why; the
  // thread would only add notes of its own to that line. Without the thread
  // the dialog still works, and still applies what it saves at once; the
  // user has been told.
  StartResident(hooks, GetSystemMetrics(SM_CMONITORS) > 0);

  INT_PTR shown = DialogBoxParamA(HInstance, "DIALOG", NULL, MainDlgProc, 0);

  int status = ExitSteps(NULL);
  DoneStyles();
  // A dialog that could not be shown (no display, no template) is a failure
  // even though every rule was kept.
  return shown == -1 ? 1 : status;
}
