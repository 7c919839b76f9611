#include "ui/rules_window.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "services/errors.h"
#include "services/rule_change.h"
#include "services/rules_file.h"
#include "ui/boxes.h"
#include "ui/dialog.h"
#include "ui/globals.h"
#include "ui/listwidth.h"
#include "ui/tray.h"
#include "ui/traymenu.h"
#include "util/cpulist.h"

namespace {

const UINT_PTR kFollowTimer = 1;  // fills again when the file was read again
const int kStateTicks = 5;        // and every so many ticks, for the instances

HWND window;
bool exitAfter;  // "&Exit" came while the window was open
// The rules as listed; each row's item data is its index here.
std::vector<RuleStatus> rows;
std::vector<std::string> shownTexts;
unsigned long shownLoads;
int ticks;

bool Contains(const std::string& text, const std::string& part) {
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); i++)
    if (SameFoldedAscii(text.data() + i, part.size(), part.data(), part.size())) return true;
  return false;
}

std::string Filter(HWND dlg) {
  char text[MAX_PATH + 1] = {0};
  GetWindowTextA(GetDlgItem(dlg, IDC_FILTER), text, sizeof text);
  return text;
}

const RuleStatus* Selected(HWND dlg) {
  LRESULT sel = SendDlgItemMessageA(dlg, IDC_RULES, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return nullptr;
  LRESULT i = SendDlgItemMessageA(dlg, IDC_RULES, LB_GETITEMDATA, (WPARAM)sel, 0);
  if (i < 0 || (size_t)i >= rows.size()) return nullptr;
  return &rows[(size_t)i];
}

// Shown only when a row's text changed, so that a list the user scrolls
// stays where it is.
void Fill(HWND dlg) {
  std::string keep;
  if (const RuleStatus* r = Selected(dlg)) keep = r->path;
  shownLoads = RulesLoads();
  ticks = 0;
  // Without the process list the rules still show, with no instances.
  ReadStatus(&rows);
  std::sort(rows.begin(), rows.end(), [](const RuleStatus& a, const RuleStatus& b) {
    std::string x = FoldedAscii(a.path), y = FoldedAscii(b.path);
    return x != y ? x < y : a.path < b.path;
  });
  const std::string filter = Filter(dlg);
  DWORD present = GetCPUMask();
  std::vector<std::string> texts;
  std::vector<size_t> shown;
  for (size_t i = 0; i < rows.size(); i++) {
    if (!Contains(rows[i].path, filter) && !Contains(rows[i].running, filter)) continue;
    texts.push_back(RuleRow(rows[i], present));
    shown.push_back(i);
  }
  HWND list = GetDlgItem(dlg, IDC_RULES);
  if (texts != shownTexts || texts.empty()) {
    shownTexts = texts;
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (size_t k = 0; k < texts.size(); k++) {
      LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)texts[k].c_str());
      if (at < 0) continue;
      SendMessageA(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)shown[k]);
    }
    FitListWidth(list);
  } else {
    for (size_t k = 0; k < shown.size(); k++) SendMessageA(list, LB_SETITEMDATA, (WPARAM)k, (LPARAM)shown[k]);
  }
  // The row that was selected stays so, wherever it went.
  LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0), select = 0;
  for (LRESULT r = 0; r < n && !keep.empty(); r++) {
    LRESULT i = SendMessageA(list, LB_GETITEMDATA, (WPARAM)r, 0);
    if (i >= 0 && (size_t)i < rows.size() && keep == rows[(size_t)i].path) select = r;
  }
  if (n > 0) SendMessageA(list, LB_SETCURSEL, (WPARAM)select, 0);
  // A disabled button with the focus would leave the window deaf to its keys.
  // With a filter the typing goes on in its box.
  if (n == 0 && filter.empty()) SetFocus(GetDlgItem(dlg, IDCANCEL));
  EnableWindow(GetDlgItem(dlg, IDC_REMOVE), n > 0 ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dlg, IDC_CHANGE), n > 0 ? TRUE : FALSE);
}

// As "&Save" in the main dialog; mask 0 as "&Default" then "&Save": the
// rule goes and its processes go back to every processor. False when it
// was not saved, which the user has been told.
bool Store(HWND owner, const std::string& path, DWORD mask) {
  RuleChange done = ChangeRule(owner, path.c_str(), mask);
  if (done.saved) TellChange(path.c_str(), mask, done.applied);
  return done.saved != FALSE;
}

void Remove(HWND dlg) {
  const RuleStatus* r = Selected(dlg);
  if (!r) return;
  Store(dlg, r->path, 0);
  Fill(dlg);
}

void Change(HWND dlg) {
  const RuleStatus* r = Selected(dlg);
  if (!r) return;
  RuleStatus rule = *r;
  DialogBoxParamA(HInstance, "CHANGE", dlg, ChangeDlgProc, (LPARAM)&rule);
  Fill(dlg);
}

// The main dialog on the program, when it runs and the main dialog is there.
void OpenOnProgram(HWND dlg) {
  const RuleStatus* r = Selected(dlg);
  if (!r || r->running.empty() || !ventana) return;
  std::string running = r->running;
  SendMessageA(ventana, WM_COMMAND, IDM_OPEN, 0);
  LRESULT at = SendDlgItemMessageA(ventana, IDC_LIST, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)running.c_str());
  if (at != LB_ERR) {
    SendDlgItemMessageA(ventana, IDC_LIST, LB_SETCURSEL, (WPARAM)at, 0);
    SendMessageA(ventana, WM_COMMAND, MAKEWPARAM(IDC_LIST, LBN_SELCHANGE), 0);
  }
  SetForegroundWindow(ventana);
}

std::string Count(int n, const char* what) { return std::to_string(n) + " " + what; }

std::string StateOf(const RuleStatus& rule) {
  std::map<InstanceState, int> by;
  int running = 0;
  for (const InstanceStatus& i : rule.instances)
    if (i.state != InstanceState::kEnded) by[i.state]++, running++;
  if (!running) return rule.exists ? "not running" : "not running, no program at this path";
  int held = by[InstanceState::kHeld];
  std::string text = held == running ? Count(held, "held") : Count(held, "of ") + std::to_string(running) + " held:";
  if (held == running) return text;
  const struct {
    InstanceState state;
    const char* why;
  } causes[] = {{InstanceState::kNotPinned, "not pinned yet"},
                {InstanceState::kOtherUser, "another user's"},
                {InstanceState::kRefused, "refused by the system"},
                {InstanceState::kAbsent, "processors this machine lacks"},
                {InstanceState::kDisjoint, "outside its control group's processors"}};
  bool first = true;
  for (const auto& c : causes) {
    if (!by[c.state]) continue;
    text += (first ? " " : ", ") + Count(by[c.state], c.why);
    first = false;
  }
  if (by[InstanceState::kConfined]) {
    DWORD cpus = 0;
    for (const InstanceStatus& i : rule.instances)
      if (i.state == InstanceState::kConfined) cpus |= i.mask;
    text += (first ? " " : ", ") + Count(by[InstanceState::kConfined], "confined to CPU ") +
            FormatCpuList(cpus, ",") + " by its control group";
  }
  return text;
}

void SplitPath(const std::string& path, std::string* name, std::string* folder) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    *name = path;
    folder->clear();
    return;
  }
  *name = path.substr(slash + 1);
  *folder = path.substr(0, slash == 0 ? 1 : slash);
}

void ShowProcessors(HWND dlg, DWORD mask) {
  ShowMask(dlg, mask);
  DWORD present = GetCPUMask();
  for (int i = 0; i < 32; i++) EnableWindow(GetDlgItem(dlg, IDC_CPU0 + i), (present >> i) & 1 ? TRUE : FALSE);
}

}  // namespace

std::string RuleRow(const RuleStatus& rule, DWORD present) {
  std::string name, folder;
  SplitPath(rule.running.empty() ? rule.path : rule.running, &name, &folder);
  // A name's controls would split its columns or turn the row's direction.
  std::string row = OnOneLine(name) + "\t" + OnOneLine(folder) + "\tCPU " + FormatCpuList(rule.mask, ", ");
  // Such a rule does nothing here: the pass leaves its processes alone.
  if (rule.mask && !(rule.mask & present)) row += " (none of them on this machine)";
  return row + "\t" + StateOf(rule);
}

INT_PTR CALLBACK ChangeDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  static RuleStatus* rule;
  switch (msg) {
    case WM_INITDIALOG:
      rule = reinterpret_cast<RuleStatus*>(lp);
      SetWindowTextA(GetDlgItem(dlg, IDC_CHANGE_PATH), (rule->running.empty() ? rule->path : rule->running).c_str());
      ShowProcessors(dlg, rule->mask);
      DescribeBoxes(dlg);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK && Store(dlg, rule->path, TickedMask(dlg))) EndDialog(dlg, IDOK);
      if (LOWORD(wp) == IDCANCEL) EndDialog(dlg, IDCANCEL);
      return TRUE;
    // The same sets and tooltips as the main dialog's boxes.
    case WM_CONTEXTMENU:
    case WM_NOTIFY:
      return BoxesMessage(dlg, msg, wp, lp) ? TRUE : FALSE;
    case WM_DESTROY:
      ForgetBoxes(dlg);
      return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK RulesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      window = dlg;
      shownTexts.clear();
      // Program, folder, processors, instances: in dialog units.
      INT stops[] = {90, 240, 310};
      SendDlgItemMessageA(dlg, IDC_RULES, LB_SETTABSTOPS, 3, (LPARAM)stops);
      Fill(dlg);
      SetTimer(dlg, kFollowTimer, 1000, NULL);
      SetForegroundWindow(dlg);
      return TRUE;
    }
    case WM_TIMER:
      if (wp == kFollowTimer && (RulesLoads() != shownLoads || ++ticks >= kStateTicks)) Fill(dlg);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_REMOVE:
          Remove(dlg);
          break;
        case IDC_CHANGE:
          Change(dlg);
          break;
        case IDC_FILTER:
          if (HIWORD(wp) == EN_CHANGE && window == dlg) Fill(dlg);
          break;
        case IDC_RULES:
          if (HIWORD(wp) == LBN_DBLCLK) OpenOnProgram(dlg);
          break;
        case IDCANCEL:
          EndDialog(dlg, 0);
          break;
      }
      return TRUE;
    case WM_DESTROY:
      KillTimer(dlg, kFollowTimer);
      if (window == dlg) window = NULL;
      return TRUE;
  }
  return FALSE;
}

void OpenRulesWindow() {
  if (window) {
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    return;
  }
  exitAfter = false;
  DialogBoxParamA(HInstance, "RULES", NULL, RulesDlgProc, 0);
  window = NULL;
  // The main dialog's quit would have ended only this window's loop.
  if (exitAfter && ventana) SendMessageA(ventana, WM_COMMAND, IDC_EXIT, 0);
}

bool ExitAfterRulesWindow() {
  if (!window) return false;
  exitAfter = true;
  EndDialog(window, 0);
  return true;
}
