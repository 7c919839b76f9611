// The 32 processor boxes, 200 to 231, of the main dialog and of the rules
// window's "C&hange...": what they show, their tooltips and their menu of sets.
#include "ui/boxes.h"

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "process/affinity.h"
#include "process/topology.h"
#include "ui/dialog.h"

namespace {

// Menu ids of the sets offered on a right press on the boxes.
const UINT kTickFirst = 41001;
// One tooltip control per dialog, which goes with it.
std::map<HWND, HWND> tips;

}  // namespace

void ShowMask(HWND dlg, DWORD mask) {
  for (int i = 0; i < 32; i++) CheckDlgButton(dlg, IDC_CPU0 + i, (mask >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
}

DWORD TickedMask(HWND dlg) {
  DWORD mask = 0;
  for (int i = 0; i < 32; i++)
    if (IsDlgButtonChecked(dlg, IDC_CPU0 + i) == BST_CHECKED) mask |= (DWORD)1 << i;
  return mask;
}

void ForgetBoxes(HWND dlg) { tips.erase(dlg); }

// Each present processor's box names its processor, its text asked for each
// time it is shown (TipText), as processors may come or go while the dialog
// is open.
void DescribeBoxes(HWND dlg) {
  HWND& tip = tips[dlg];
  if (!tip) {
    tip = CreateWindowExA(0, TOOLTIPS_CLASSA, NULL, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, dlg, NULL, NULL, NULL);
    if (!tip) return;
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 600);
  }
  const DWORD present = GetCPUMask();
  for (int i = 0; i < 32; i++) {
    TOOLINFOA tool;
    memset(&tool, 0, sizeof tool);
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dlg;
    tool.uId = (UINT_PTR)GetDlgItem(dlg, IDC_CPU0 + i);
    SendMessageA(tip, TTM_DELTOOLA, 0, (LPARAM)&tool);
    if (!((present >> i) & 1)) continue;
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(tip, TTM_ADDTOOLA, 0, (LPARAM)&tool);
  }
}

namespace {

// A box's tooltip from the map as it is now; none with no map.
void TipText(NMTTDISPINFOA* info) {
  static std::string text;  // read by the tooltip control after we return
  int id = GetDlgCtrlID((HWND)info->hdr.idFrom);
  Topology map;
  DWORD error = 0;
  text = id >= IDC_CPU0 && id < IDC_CPU0 + 32 && ReadTopology(&map, &error) ? DescribeProcessor(map, id - IDC_CPU0)
                                                                            : std::string();
  info->lpszText = &text[0];
}

// The sets of the map as it is now, as processors may have come or gone
// since the dialog was made; the pick ticks the set's boxes alone.
void TickMenu(HWND dlg, HWND box, LPARAM lp) {
  int id = GetDlgCtrlID(box);
  if (id < IDC_CPU0 || id >= IDC_CPU0 + 32) return;
  Topology map;
  DWORD error = 0;
  const bool known = ReadTopology(&map, &error);
  const std::vector<std::string> words = known ? SetWords(map) : std::vector<std::string>();
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < words.size(); i++) AppendMenuA(menu, MF_STRING, kTickFirst + i, ("Tick " + words[i]).c_str());
  if (words.empty())
    AppendMenuA(menu, MF_STRING | MF_GRAYED, kTickFirst - 1,
                known ? "No processor sets: this machine's processors are all alike"
                      : "No processor sets: this system does not tell its processor map");
  POINT at = {(short)LOWORD(lp), (short)HIWORD(lp)};
  if (lp == -1) {  // the menu key: beside the box
    RECT r;
    if (GetWindowRect(box, &r)) at.x = r.left, at.y = r.bottom;
  }
  UINT cmd = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, dlg, NULL);
  DestroyMenu(menu);
  if (cmd < kTickFirst || cmd >= kTickFirst + words.size()) return;
  DWORD mask = 0;
  std::string why;
  if (NamedSet(map, words[cmd - kTickFirst], &mask, &why)) ShowMask(dlg, mask & GetCPUMask());
}

}  // namespace

bool BoxesMessage(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CONTEXTMENU) {
    TickMenu(dlg, (HWND)wp, lp);
    return true;
  }
  if (msg != WM_NOTIFY || ((NMHDR*)lp)->code != TTN_GETDISPINFOA) return false;
  TipText((NMTTDISPINFOA*)lp);
  return true;
}
