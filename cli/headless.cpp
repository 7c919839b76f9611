// The resident program with no dialog and no icon: the enforcement thread
// alone, until the system asks the program to end.
#include "cli/headless.h"

#include <mutex>
#include <string>

#include "cli/metrics.h"
#include "process/enforce.h"
#include "process/status.h"
#include "rules/at_rule.h"
#include "rules/container.h"
#include "rules/whole_file.h"
#include "services/errors.h"
#include "services/folder.h"
#include "services/instance.h"
#include "services/resident.h"
#include "services/rules_dir.h"
#include "services/rules_file.h"

namespace {

HANDLE stopEvent;
unsigned long toldLoads;  // the reading of the rules told last
const char* metricsFile;  // --metrics, or null
unsigned long long passes;
bool metricsFailed;  // told, until a write succeeds again

// "3 rules from /home/u/data.txt", for the journal.
std::string RulesRead() {
  int count;
  {
    std::lock_guard<std::mutex> hold(containerLock);
    count = RuleAndAtCount(container);
  }
  std::string file;
  if (!FullPathOf("data.txt", &file)) file = "data.txt";
  std::string text = std::to_string(count) + (count == 1 ? " rule" : " rules") + " from " + file;
  int files = 0, fromDir = DirRuleCount(&files);
  if (files == 0) return text;
  std::string dir;
  if (!FullPathOf("rules.d", &dir)) dir = "rules.d";
  return text + ", " + std::to_string(fromDir) + " from " + std::to_string(files) + (files == 1 ? " file" : " files") +
         " of " + dir;
}

// Each pass first takes in what others wrote to the file meanwhile (a
// --set, a hand edit); a file that has just become unreadable is told.
void BeforePass() {
  if (ReloadRules()) TellUnreadRules(NULL);
  if (RulesLoads() == toldLoads) return;
  toldLoads = RulesLoads();
  Complain("rules read again: " + RulesRead());
}

// Before the first pass, on this thread: the reading that BeforePass compares with.
void RulesIn(BOOL read) {
  if (read) Complain("enforcing " + RulesRead());
  toldLoads = RulesLoads();
}

// On the enforcement thread, after each pass: the status read is the one
// walk it adds, and --status reads the same.
void WriteMetrics(int, int held) {
  passes++;
  std::vector<RuleStatus> rules;
  if (!ReadStatus(&rules)) {
    if (!metricsFailed) Complain(std::string("cannot write ") + metricsFile + ": " + ErrorText(GetLastError()));
    metricsFailed = true;
    return;
  }
  PassFacts pass;
  pass.seconds = PassSeconds();
  pass.processes = PassSeen();
  pass.pinned = held;
  pass.passes = passes;
  if (ReplaceWhole(metricsFile, MetricsText(rules, pass), nullptr)) {
    if (metricsFailed) Complain(std::string("writing ") + metricsFile + " again");
    metricsFailed = false;
  } else if (!metricsFailed) {
    Complain(std::string("cannot write ") + metricsFile + ": " + ErrorText(GetLastError()));
    metricsFailed = true;
  }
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

int RunHeadless(const char* metrics) {
  metricsFile = metrics;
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
  ResidentHooks hooks;
  hooks.beforePass = BeforePass;
  hooks.report = Complain;
  hooks.rulesRead = RulesIn;
  if (metricsFile) hooks.afterPass = WriteMetrics;
  // With no enforcement there is nothing to wait for: StartResident has said why.
  if (!StartResident(hooks)) return 1;
  WaitForSingleObject(stopEvent, INFINITE);
  return ExitSteps(NULL);
}
