#include "cli/options.h"
#include "platform/win.h"
#include "process/enforce.h"
#include "process/globals.h"
#include "services/errors.h"
#include "services/exit.h"
#include "services/instance.h"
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
  LoadRules();
  // The rules are in before the first pass, which runs at once; each pass
  // first takes in what others wrote to the file meanwhile.
  Thread1BeforePass = RulesBeforePass;
  Thread1AfterPass = PassDone;
  // With no display the dialog fails at once and its line says why; the
  // thread would only add notes of its own to that line.
  if (GetSystemMetrics(SM_CMONITORS) > 0) thread = CreateThread(NULL, 0, Thread1, NULL, 0, NULL);
  // Enforcement goes on meanwhile, with what could be read: nothing.
  TellUnreadRules(NULL);

  INT_PTR shown = DialogBoxParamA(HInstance, "DIALOG", NULL, MainDlgProc, 0);

  int status = ExitSteps(NULL);
  DoneStyles();
  // A dialog that could not be shown (no display, no template) is a failure
  // even though every rule was kept.
  return shown == -1 ? 1 : status;
}
