#include "ui/fill.h"

#include <map>
#include <string>

#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "rules/mydata.h"
#include "ui/dialog.h"
#include "ui/globals.h"

namespace {

// By the path as listed, which names one row.
std::map<std::string, CpuSet> filled;

}  // namespace

bool FilledProcessors(const char* path, CpuSet* out) {
  auto it = filled.find(path ? path : "");
  if (it == filled.end()) return false;
  *out = it->second;
  return true;
}

void ForgetFilled() { filled.clear(); }

int MyProcessEnumerator_Fill(DWORD pid, WORD, const char* path, LONG) {
  if (!path || !path[0]) return 1;
  // A rule could not hold it, so a save of it would store another name.
  if (!HoldsAsRule(path)) return 1;
  // One row per program: its first instance's mask stands for all of them,
  // as a save gives every instance the same mask.
  if (SendDlgItemMessageA(ventana, IDC_LIST, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)path) != LB_ERR) return 1;
  if (GetProcessAffinity(pid) == 0) return 1;
  LRESULT at = SendDlgItemMessageA(ventana, IDC_LIST, LB_ADDSTRING, 0, (LPARAM)path);
  // A refused add has no index; -1 would address every item.
  if (at < 0) return 1;
  // The item data is a second reading: a process that ended meanwhile
  // is listed with 0.
  SendDlgItemMessageA(ventana, IDC_LIST, LB_SETITEMDATA, (WPARAM)at, (LPARAM)GetProcessAffinity(pid));
  CpuSet processors;
  if (GetProcessProcessors(pid, &processors)) filled[path] = processors;
  return 1;
}
