#include "ui/dialog.h"

#include <string.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "process/topology.h"
#include "rules/mydata.h"
#include "services/resident.h"
#include "services/instance.h"
#include "services/rule_change.h"
#include "services/rules_file.h"
#include "ui/boxes.h"
#include "ui/fill.h"
#include "ui/globals.h"
#include "ui/listwidth.h"
#include "ui/processors.h"
#include "ui/rules_window.h"
#include "ui/tray.h"
#include "ui/traymenu.h"

namespace {

const char kTip[] = "Quorvane ";
const UINT_PTR kTrayTimer = 1;  // adds the icon again, for a restarted shell
const UINT_PTR kHideTimer = 2;  // hides the dialog shortly after start

// The icon's tip as last set, which a re-add gives again.
std::string tip = kTip;
// Where the enforcement thread posts after a pass; set and cleared on the
// dialog's own thread.
std::atomic<HWND> passListener{nullptr};
// The last pass's counts, for a dialog made after it; rules -1 before any.
std::atomic<long long> lastCounts{-1};

void ShowCounts(HWND dlg, int rules, int held) {
  // The tip drops its last character (TrayMessage).
  std::string now = CountTip(rules, held) + " ";
  if (now == tip) return;
  tip = now;
  TrayMessage(dlg, NIM_MODIFY, 1, icon, tip.c_str());
}

// Whether anything but the dialog manager's first showing has shown or hidden
// the dialog since it was created.
bool placed;

void Place(HWND dlg, int how) {
  placed = true;
  ShowWindow(dlg, how);
}

// The selection's processors above 31, shown beside the boxes and kept by
// a Save from them; only the processors dialog changes them.
CpuSet above;

CpuSet Above(CpuSet set) { return set.Without(CpuSet::FromMask(0xFFFFFFFFu)); }

void ShowAbove(HWND dlg) {
  std::string text;
  if (!above.Empty()) text = "Also CPU " + FormatCpuSet(above, ", ");
  else if (PresentProcessors().Highest() > 31) text = "None of the processors above CPU 31";
  SetWindowTextA(GetDlgItem(dlg, IDC_ABOVE), text.c_str());
}

// A program's processors above 31: its rule's where it holds one, as the
// file has them (whether this machine has them or not), else those it runs on.
CpuSet AboveOf(const char* path) {
  CpuSet rule = RuleProcessors(path);
  if (!rule.Empty()) return Above(rule);
  CpuSet running;
  return FilledProcessors(path, &running) ? Above(running) : CpuSet();
}

std::string SelectedPath(HWND dlg) {
  LRESULT sel = SendDlgItemMessageA(dlg, IDC_LIST, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return "";
  char text[MAX_PATH];
  text[0] = 0;
  if (SendDlgItemMessageA(dlg, IDC_LIST, LB_GETTEXT, (WPARAM)sel, (LPARAM)text) == LB_ERR) return "";
  return text;
}

// The processors dialog on the boxes and the processors above them; its
// choice is shown, for "&Save" to store.
void ChooseProcessors(HWND dlg) {
  ProcessorsAsk ask;
  ask.caption = "Processors of the program";
  ask.path = SelectedPath(dlg);
  ask.processors = CpuSet::FromMask(TickedMask(dlg)) | above;
  if (AskProcessors(dlg, &ask) != IDOK) return;
  ShowMask(dlg, ask.processors.Low32());
  above = Above(ask.processors);
  ShowAbove(dlg);
}

void Save(HWND dlg) {
  // None ticked, and none above them, is every processor: that returns the
  // processes to all of them.
  CpuSet processors = CpuSet::FromMask(TickedMask(dlg)) | above;

  // Without a selected entry there is no application to save for.
  LRESULT sel = SendDlgItemMessageA(dlg, IDC_LIST, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return;
  char text[MAX_PATH];
  text[0] = 0;
  if (SendDlgItemMessageA(dlg, IDC_LIST, LB_GETTEXT, (WPARAM)sel, (LPARAM)text) == LB_ERR) return;

  // A change that was not saved has been told, and the dialog stays for
  // another try.
  RuleChange done = ChangeRule(dlg, text, processors);
  if (!done.saved) return;
  TellChange(text, processors, done.applied);
  Place(dlg, SW_HIDE);
}

void Update(HWND dlg) {
  DescribeBoxes(dlg);
  SendDlgItemMessageA(dlg, IDC_LIST, LB_RESETCONTENT, 0, 0);
  ForgetFilled();
  EnumProcs(MyProcessEnumerator_Fill, 0);
  FitListWidth(GetDlgItem(dlg, IDC_LIST));
  SendDlgItemMessageA(dlg, IDC_LIST, LB_SETCURSEL, 0, 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_LIST, LBN_SELCHANGE), 0);
}

void SelectionChanged(HWND dlg) {
  LRESULT sel = SendDlgItemMessageA(dlg, IDC_LIST, LB_GETCURSEL, 0, 0);
  // With nothing selected this reads LB_ERR: every box ends ticked.
  LRESULT data = SendDlgItemMessageA(dlg, IDC_LIST, LB_GETITEMDATA, (WPARAM)sel, 0);
  ShowMask(dlg, (DWORD)data);
  above = AboveOf(SelectedPath(dlg).c_str());
  ShowAbove(dlg);
}

void Command(HWND dlg, WPARAM wp) {
  switch (LOWORD(wp)) {
    case IDOK:
      Save(dlg);
      break;
    case IDCANCEL:
      Place(dlg, SW_HIDE);
      break;
    case IDC_EXIT:
      if (ExitAfterRulesWindow()) break;
      SendMessageA(dlg, WM_DESTROY, 0, 0);
      break;
    case IDC_UPDATE:
      Update(dlg);
      break;
    case IDC_DEFAULT:
      for (int i = 0; i < 32; i++)
        if (IsWindowEnabled(GetDlgItem(dlg, IDC_CPU0 + i))) CheckDlgButton(dlg, IDC_CPU0 + i, BST_CHECKED);
      above = Above(PresentProcessors());
      ShowAbove(dlg);
      break;
    case IDC_PROCESSORS:
      ChooseProcessors(dlg);
      break;
    case IDC_LIST:
      if (HIWORD(wp) == LBN_SELCHANGE) SelectionChanged(dlg);
      break;
    case IDM_OPEN:
    case IDM_RULES:
    case IDM_LOGIN:
    case IDM_EXIT:
      TrayMenuCommand(dlg, LOWORD(wp));
      break;
  }
}

// The window, brought up to date when it was hidden.
void Open(HWND dlg) {
  if (!IsWindowVisible(dlg)) SendMessageA(dlg, WM_COMMAND, IDC_UPDATE, 0);
  Place(dlg, SW_SHOW);
}

void InitDialog(HWND dlg) {
  ventana = dlg;
  placed = false;
  WatchRules(dlg);
  SetClassLongPtrA(dlg, GCLP_HICON, (LONG_PTR)icon);
  tip = kTip;
  TrayMessage(dlg, NIM_ADD, 1, icon, kTip);
  passListener = dlg;
  long long counts = lastCounts;
  if (counts >= 0) ShowCounts(dlg, (int)(counts >> 32), (int)(unsigned)counts);
  ForgetFilled();
  EnumProcs(MyProcessEnumerator_Fill, 0);
  FitListWidth(GetDlgItem(dlg, IDC_LIST));
  DWORD present = GetCPUMask();
  for (int i = 0; i < 32; i++) EnableWindow(GetDlgItem(dlg, IDC_CPU0 + i), (present >> i) & 1 ? TRUE : FALSE);
  DescribeBoxes(dlg);
  above = CpuSet();
  ShowAbove(dlg);
  SetTimer(dlg, kTrayTimer, 10000, NULL);
  SetTimer(dlg, kHideTimer, 100, NULL);
}

void Tick(HWND dlg, WPARAM timer) {
  if (timer == kTrayTimer) {
    TrayMessage(dlg, NIM_ADD, 1, icon, tip.c_str());
  } else if (timer == kHideTimer) {
    // The dialog manager shows a new dialog when its queue first runs
    // empty, which on a busy machine can come after this tick: hiding
    // before that showing would leave the dialog up. So wait for it,
    // unless the user has placed the dialog already.
    if (!IsWindowVisible(dlg) && !placed) return;
    KillTimer(dlg, kHideTimer);
    ShowWindow(dlg, SW_HIDE);
  }
}

void TrayNotify(HWND dlg, LPARAM mouse) {
  // The release opens the menu, as the shell's own icons do; a host that
  // sends the menu gesture itself sends WM_CONTEXTMENU.
  if (mouse == WM_RBUTTONUP || mouse == WM_CONTEXTMENU) TrayMenu(dlg);
  if (mouse == WM_LBUTTONDOWN) {
    if (IsWindowVisible(dlg)) Place(dlg, SW_HIDE);
    else Open(dlg);
  }
}

void Destroy(HWND dlg) {
  // Runs twice: once from "&Exit", once when the window is destroyed;
  // the second removal fails harmlessly.
  passListener = nullptr;
  TrayMessage(dlg, NIM_DELETE, 1, icon, kTip);
  WatchRules(NULL);
  PostQuitMessage(0);
}

}  // namespace

void PassDone(int rules, int held) {
  lastCounts = (long long)rules << 32 | (unsigned)held;
  if (HWND dlg = passListener.load()) PostMessageA(dlg, WM_PASSDONE, (WPARAM)rules, (LPARAM)held);
}

INT_PTR CALLBACK MainDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (showRequest && msg == showRequest) {  // a second start in this folder
    Open(dlg);
    SetForegroundWindow(dlg);
    return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG:
      InitDialog(dlg);
      return TRUE;
    case WM_COMMAND:
      Command(dlg, wp);
      return TRUE;
    case WM_TIMER:
      Tick(dlg, wp);
      return TRUE;
    case WM_TRAYNOTIFY:
      TrayNotify(dlg, lp);
      return TRUE;
    case WM_CONTEXTMENU:
    case WM_NOTIFY:
      return BoxesMessage(dlg, msg, wp, lp) ? TRUE : FALSE;
    case WM_PASSDONE:
      ShowCounts(dlg, (int)wp, (int)lp);
      return TRUE;
    case WM_RULESUNREAD:
      TellUnreadRules(IsWindowVisible(dlg) ? dlg : NULL);
      return TRUE;
    case WM_ENDSESSION:
      // The end of the session takes the path of "&Exit", all of it here.
      if (wp) {
        SendMessageA(dlg, WM_DESTROY, 0, 0);
        ExitSteps(dlg);
      }
      return TRUE;
    case WM_DESTROY:
      Destroy(dlg);
      return TRUE;
  }
  return FALSE;
}
