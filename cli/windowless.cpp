#include "cli/windowless.h"

#include <string>

#include "cli/options.h"
#include "process/enforce.h"
#include "services/errors.h"

const char kWindowlessName[] = "quorvane-cli";

int RunWindowless(int argc, char** argv) {
  programName = kWindowlessName;
  programHasWindows = false;
  Thread1Tell = Complain;
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;
  if (options.action == Options::kResident) {
    Complain(std::string("this program has no windows: run quorvane for the tray icon and its dialog, or ") +
             kWindowlessName + " --headless to enforce the rules without them");
    fprintf(stderr, "Try '%s --help'.\n", kWindowlessName);
    fflush(stderr);
    return 2;
  }
  if (!EnterFolder(options)) return 2;
  return RunOptions(options);
}
