#include "ui/rules_window.h"

#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "process/globals.h"
#include "services/rules_file.h"
#include "ui/dialog.h"
#include "ui/globals.h"
#include "ui/listwidth.h"
#include "ui/tray.h"
#include "util/cpulist.h"

namespace {

const UINT_PTR kFollowTimer = 1;  // fills again when the file was read again

HWND window;
bool exitAfter;  // "&Exit" came while the window was open
// The rules as listed; each row's item data is its index here.
std::vector<ENTRY> rows;
unsigned long shownLoads;

void Fill(HWND dlg) {
  std::string keep;
  LRESULT sel = SendDlgItemMessageA(dlg, IDC_RULES, LB_GETCURSEL, 0, 0);
  if (sel != LB_ERR) {
    LRESULT i = SendDlgItemMessageA(dlg, IDC_RULES, LB_GETITEMDATA, (WPARAM)sel, 0);
    if (i >= 0 && (size_t)i < rows.size()) keep = rows[(size_t)i].name;
  }
  rows.clear();
  shownLoads = RulesLoads();
  {
    std::lock_guard<std::mutex> hold(containerLock);
    int size = 0;
    int count = container.GetCount();
    void* p = container.Iter_First(&size);
    for (int i = 0; i < count; i++, p = container.Iter_Next(&size))
      if (p && size == (int)sizeof(ENTRY)) rows.push_back(*static_cast<ENTRY*>(p));
  }
  HWND list = GetDlgItem(dlg, IDC_RULES);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  LRESULT select = 0;
  DWORD present = GetCPUMask();
  for (size_t i = 0; i < rows.size(); i++) {
    std::string row = RuleRow(rows[i], present);
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)row.c_str());
    if (at < 0) continue;
    SendMessageA(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)i);
  }
  // The row that was selected stays so, wherever it went.
  LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT r = 0; r < n && !keep.empty(); r++) {
    LRESULT i = SendMessageA(list, LB_GETITEMDATA, (WPARAM)r, 0);
    if (i >= 0 && (size_t)i < rows.size() && keep == rows[(size_t)i].name) select = r;
  }
  FitListWidth(list);
  if (n > 0) SendMessageA(list, LB_SETCURSEL, (WPARAM)select, 0);
  // A disabled button with the focus would leave the window deaf to its keys.
  if (n == 0) SetFocus(GetDlgItem(dlg, IDCANCEL));
  EnableWindow(GetDlgItem(dlg, IDC_REMOVE), n > 0 ? TRUE : FALSE);
}

void Remove(HWND dlg) {
  LRESULT sel = SendDlgItemMessageA(dlg, IDC_RULES, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return;
  LRESULT i = SendDlgItemMessageA(dlg, IDC_RULES, LB_GETITEMDATA, (WPARAM)sel, 0);
  if (i < 0 || (size_t)i >= rows.size()) return;
  ENTRY gone = rows[(size_t)i];
  if (RemoveRule(dlg, gone.name)) {
    // As "&Default" then "&Save": its processes go back to every processor.
    lstrcpynA(fname, gone.name, sizeof fname);
    EnumProcs(MyProcessEnumerator_Set, (LONG)GetCPUMask());
    TellFreed(gone.name);
  }
  Fill(dlg);
}

}  // namespace

std::string RuleRow(const ENTRY& rule, DWORD present) {
  std::string row(rule.name, strnlen(rule.name, sizeof rule.name));
  row += "   CPU " + FormatCpuList(rule.mask, ", ");
  // Such a rule does nothing here: the pass leaves its processes alone.
  if (rule.mask && !(rule.mask & present)) row += " (none of them on this machine)";
  return row;
}

INT_PTR CALLBACK RulesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      window = dlg;
      Fill(dlg);
      SetTimer(dlg, kFollowTimer, 1000, NULL);
      SetForegroundWindow(dlg);
      return TRUE;
    case WM_TIMER:
      if (wp == kFollowTimer && RulesLoads() != shownLoads) Fill(dlg);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_REMOVE) Remove(dlg);
      if (LOWORD(wp) == IDCANCEL) EndDialog(dlg, 0);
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
