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
#include "services/paths.h"
#include "services/rule_change.h"
#include "services/rules_file.h"
#include "ui/dialog.h"
#include "ui/globals.h"
#include "ui/processors.h"
#include "ui/tray.h"
#include "ui/traymenu.h"
#include "util/cpulist.h"

namespace {

const UINT_PTR kFollowTimer = 1;  // fills again when the file was read again
const int kStateTicks = 5;        // and every so many ticks, for the instances

HWND window;
bool exitAfter;  // "&Exit" came while the window was open
// The rules as listed; each row's item data (lParam) is its index here.
std::vector<RuleStatus> rows;
std::vector<std::string> shownTexts;
unsigned long shownLoads;
int ticks;
// The column the rows are sorted by, and which way; by path at first.
int sortColumn = -1;
bool sortDown;

enum Column { kProgram, kFolder, kProcessors, kState, kColumns };
const char* const kHeaders[kColumns] = {"Program", "Folder", "Processors", "State"};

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

LPARAM ParamOf(HWND list, int row) {
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = LVIF_PARAM;
  item.iItem = row;
  return SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item) ? item.lParam : -1;
}

const RuleStatus* Selected(HWND dlg) {
  HWND list = GetDlgItem(dlg, IDC_RULES);
  LRESULT sel = SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
  if (sel < 0) return nullptr;
  LPARAM i = ParamOf(list, (int)sel);
  if (i < 0 || (size_t)i >= rows.size()) return nullptr;
  return &rows[(size_t)i];
}

// A row's cells: RuleRow's columns, which no name can split.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  size_t from = 0;
  for (;;) {
    size_t tab = row.find('\t', from);
    cells.push_back(row.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  cells.resize(kColumns);
  return cells;
}

int CompareText(const std::string& a, const std::string& b) {
  std::string x = FoldedAscii(a), y = FoldedAscii(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Processors as their lists read: "CPU 0" before "CPU 0, 2" before "CPU 1".
int CompareMasks(DWORD a, DWORD b) {
  if (a == b) return 0;
  DWORD low = (a ^ b) & ~((a ^ b) - 1);
  bool aHas = (a & low) != 0;
  DWORD above = ~(low | (low - 1));
  const DWORD& other = aHas ? b : a;  // the one that lacks it may have ended there
  bool otherEnds = (other & above) == 0;
  bool aFirst = aHas ? !otherEnds : otherEnds;
  return aFirst ? -1 : 1;
}

// Paths break every tie, so that a sort of any order gives the same rows.
int CompareRules(const RuleStatus& a, const RuleStatus& b, int column) {
  DWORD present = GetCPUMask();
  int c = 0;
  if (column == kProcessors) {
    c = CompareMasks(a.mask, b.mask);
  } else if (column >= 0 && column < kColumns) {
    c = CompareText(Cells(RuleRow(a, present))[column], Cells(RuleRow(b, present))[column]);
  }
  if (c == 0) c = CompareText(a.path, b.path);
  if (c == 0) c = a.path < b.path ? -1 : a.path > b.path ? 1 : 0;
  return c;
}

int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM sort) {
  if (a < 0 || b < 0 || (size_t)a >= rows.size() || (size_t)b >= rows.size()) return 0;
  int c = CompareRules(rows[(size_t)a], rows[(size_t)b], (int)(sort & 0xFF));
  return (sort & 0x100) ? -c : c;
}

LPARAM SortKey() { return (LPARAM)(sortColumn & 0xFF) | (sortDown ? 0x100 : 0); }

std::string CellText(HWND list, int row, int column) {
  char text[MAX_PATH + 512] = {0};
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)&item);
  return text;
}

// What the list shows now, row by row, as RuleRow gives it.
std::vector<std::string> ShownTexts(HWND list) {
  std::vector<std::string> out;
  int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int r = 0; r < n; r++) {
    std::string row;
    for (int c = 0; c < kColumns; c++) row += (c ? "\t" : "") + CellText(list, r, c);
    out.push_back(row);
  }
  return out;
}

// Each column as wide as its widest text and its header; the last one at
// least to the list's edge.
void FitColumns(HWND list) {
  // Some list views leave too little of the header's own margin: the header
  // would read "Fol...".
  const LRESULT margin = SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, (LPARAM) "WW");
  for (int c = 0; c + 1 < kColumns; c++) {
    SendMessageA(list, LVM_SETCOLUMNWIDTH, c, LVSCW_AUTOSIZE_USEHEADER);
    LRESULT header = SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, (LPARAM)kHeaders[c]) + margin;
    if (SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0) < header) SendMessageA(list, LVM_SETCOLUMNWIDTH, c, header);
  }
  SendMessageA(list, LVM_SETCOLUMNWIDTH, kColumns - 1, LVSCW_AUTOSIZE_USEHEADER);
  LRESULT toEdge = SendMessageA(list, LVM_GETCOLUMNWIDTH, kColumns - 1, 0);
  SendMessageA(list, LVM_SETCOLUMNWIDTH, kColumns - 1, LVSCW_AUTOSIZE);
  if (SendMessageA(list, LVM_GETCOLUMNWIDTH, kColumns - 1, 0) < toEdge)
    SendMessageA(list, LVM_SETCOLUMNWIDTH, kColumns - 1, toEdge);
}

void SelectRow(HWND list, int row) {
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
  SendMessageA(list, LVM_ENSUREVISIBLE, (WPARAM)row, FALSE);
}

void SetColumns(HWND list) {
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  for (int c = 0; c < kColumns; c++) {
    LVCOLUMNA column;
    memset(&column, 0, sizeof column);
    column.mask = LVCF_TEXT | LVCF_SUBITEM | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.pszText = const_cast<char*>(kHeaders[c]);
    column.iSubItem = c;
    SendMessageA(list, LVM_INSERTCOLUMNA, (WPARAM)c, (LPARAM)&column);
  }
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
  // In the order that a sort of the list would give, so that the texts
  // compare with those shown.
  std::stable_sort(rows.begin(), rows.end(), [](const RuleStatus& a, const RuleStatus& b) {
    int c = CompareRules(a, b, sortColumn);
    return (sortDown ? -c : c) < 0;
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
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t k = 0; k < texts.size(); k++) {
      std::vector<std::string> cells = Cells(texts[k]);
      LVITEMA item;
      memset(&item, 0, sizeof item);
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = (int)k;
      item.pszText = const_cast<char*>(cells[0].c_str());
      item.lParam = (LPARAM)shown[k];
      LRESULT at = SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
      if (at < 0) continue;
      for (int c = 1; c < kColumns; c++) {
        item.iSubItem = c;
        item.pszText = const_cast<char*>(cells[(size_t)c].c_str());
        SendMessageA(list, LVM_SETITEMTEXTA, (WPARAM)at, (LPARAM)&item);
      }
    }
    FitColumns(list);
  }
  // The rules were read again: each row's index into them may have moved.
  LVITEMA param;
  memset(&param, 0, sizeof param);
  param.mask = LVIF_PARAM;
  for (size_t k = 0; k < shown.size(); k++) {
    param.iItem = (int)k;
    param.lParam = (LPARAM)shown[k];
    SendMessageA(list, LVM_SETITEMA, 0, (LPARAM)&param);
  }
  // The row that was selected stays so, wherever it went.
  int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), select = 0;
  for (int r = 0; r < n && !keep.empty(); r++) {
    LPARAM i = ParamOf(list, r);
    if (i >= 0 && (size_t)i < rows.size() && keep == rows[(size_t)i].path) select = r;
  }
  if (n > 0) SelectRow(list, select);
  // A disabled button with the focus would leave the window deaf to its keys.
  // With a filter the typing goes on in its box.
  if (n == 0 && filter.empty()) SetFocus(GetDlgItem(dlg, IDCANCEL));
  EnableWindow(GetDlgItem(dlg, IDC_REMOVE), n > 0 ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dlg, IDC_CHANGE), n > 0 ? TRUE : FALSE);
}

// As "&Save" in the main dialog; none as "&Default" then "&Save": the
// rule goes and its processes go back to every processor. False when it
// was not saved, which the user has been told.
bool Store(HWND owner, const std::string& path, const CpuSet& processors) {
  RuleChange done = ChangeRule(owner, path.c_str(), processors);
  if (done.saved) TellChange(path.c_str(), processors, done.applied);
  return done.saved != FALSE;
}

bool AskRule(HWND dlg, const RuleStatus& rule) {
  ProcessorsAsk ask = ChangeAsk(rule);
  return AskProcessors(dlg, &ask) == IDOK;
}

void Remove(HWND dlg) {
  const RuleStatus* r = Selected(dlg);
  if (!r) return;
  Store(dlg, r->path, CpuSet());
  Fill(dlg);
}

void Change(HWND dlg) {
  const RuleStatus* r = Selected(dlg);
  if (!r) return;
  RuleStatus rule = *r;
  AskRule(dlg, rule);
  Fill(dlg);
}

// A rule for a program chosen by its file, running or not: looked at as
// --set looks at a path, then its processors as "C&hange..." asks them.
void Add(HWND dlg) {
  char file[MAX_PATH + 1] = {0};
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dlg;
  ofn.lpstrFilter = "All files\0*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "The program of a new rule";
  // The link itself: where it leads is for LookAt to tell.
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_NODEREFERENCELINKS;
  if (!GetOpenFileNameA(&ofn)) return;
  Target target = LookAt(file);
  if (target.refused) {
    MessageBoxA(dlg, target.why.c_str(), "Quorvane rules", MB_OK | MB_ICONWARNING);
    return;
  }
  RuleStatus rule;
  rule.path = target.file;
  // A program that holds a rule already shows the processors it has.
  for (const RuleStatus& r : rows)
    if (FoldedAscii(r.path) == FoldedAscii(rule.path)) rule = r;
  if (!AskRule(dlg, rule)) return;
  Fill(dlg);
  HWND list = GetDlgItem(dlg, IDC_RULES);
  int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int r = 0; r < n; r++) {
    LPARAM i = ParamOf(list, r);
    if (i >= 0 && (size_t)i < rows.size() && FoldedAscii(rows[(size_t)i].path) == FoldedAscii(rule.path))
      SelectRow(list, r);
  }
}

// A press on a header sorts by its column; a second one turns the order.
void SortBy(HWND dlg, int column) {
  sortDown = column == sortColumn ? !sortDown : false;
  sortColumn = column;
  HWND list = GetDlgItem(dlg, IDC_RULES);
  SendMessageA(list, LVM_SORTITEMS, (WPARAM)SortKey(), (LPARAM)CompareRows);
  shownTexts = ShownTexts(list);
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
    text += (first ? " " : ", ") + Count(by[InstanceState::kConfined], "confined to CPU ") + FormatCpuList(cpus, ",") +
            " by its control group";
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

}  // namespace

ProcessorsAsk ChangeAsk(const RuleStatus& rule) {
  ProcessorsAsk ask;
  ask.path = rule.running.empty() ? rule.path : rule.running;
  CpuSet held = RuleProcessors(rule.path.c_str());
  ask.processors = held.Empty() ? CpuSet::FromMask(rule.mask) : held;
  const std::string path = rule.path;
  ask.store = [path](HWND owner, const CpuSet& chosen) { return Store(owner, path, chosen); };
  return ask;
}

std::string RuleRow(const RuleStatus& rule, DWORD present) {
  std::string name, folder;
  SplitPath(rule.running.empty() ? rule.path : rule.running, &name, &folder);
  // A name's controls would split its columns or turn the row's direction.
  std::string row = OnOneLine(name) + "\t" + OnOneLine(folder) + "\t";
  if (rule.at.empty()) {
    row += "CPU " + FormatCpuList(rule.mask, ", ");
    // Such a rule does nothing here: the pass leaves its processes alone.
    if (rule.mask && !(rule.mask & present)) row += " (none of them on this machine)";
    return row + "\t" + StateOf(rule);
  }
  // A rule of processors above 31 or of set words, as its file names it.
  const bool words = std::any_of(rule.at.begin(), rule.at.end(),
                                 [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
  const std::string named = rule.set.named.Empty() ? "" : "CPU " + FormatCpuSet(rule.set.named, ", ");
  if (rule.set.state == SetState::kBad) row += OnOneLine(rule.at) + " (not read by this version)";
  else if (words) row += OnOneLine(rule.at) + (named.empty() ? "" : " (" + named + ")");
  else row += named;
  if (rule.set.state == SetState::kNoneHere) row += " (none of them on this machine)";
  return row + "\t" + StateOf(rule);
}

INT_PTR CALLBACK RulesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      window = dlg;
      shownTexts.clear();
      sortColumn = -1;
      sortDown = false;
      SetColumns(GetDlgItem(dlg, IDC_RULES));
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
        case IDC_ADD:
          Add(dlg);
          break;
        case IDCANCEL:
          EndDialog(dlg, 0);
          break;
      }
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (!hdr || hdr->idFrom != IDC_RULES) return FALSE;
      if (hdr->code == LVN_COLUMNCLICK) SortBy(dlg, reinterpret_cast<const NMLISTVIEW*>(lp)->iSubItem);
      if (hdr->code == NM_DBLCLK) OpenOnProgram(dlg);
      return TRUE;
    }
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
