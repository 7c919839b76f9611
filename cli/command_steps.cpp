// What the command line's commands share: the rules file read as at start,
// its failure told on standard error, and the check of what they printed.
#include <stdio.h>

#include <string>

#include "cli/command_steps.h"
#include "services/errors.h"
#include "services/rules_file.h"

bool ReadRulesFile() {
  rulesErrorsInBox = false;
  if (LoadRules()) return true;
  TellUnreadRules(NULL);
  return false;
}

bool Printed(const char* what) {
  if (fflush(stdout) == 0 && !ferror(stdout)) return true;
  Complain(std::string("could not write the ") + what);
  return false;
}
