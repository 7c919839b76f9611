// The processors dialog: its template holds the path, a note and the
// buttons; the boxes and the group boxes that frame them are made when it
// opens, one box a processor of the map, so that a machine of any size has
// them all. Where they do not fit the screen, a scroll bar moves through the
// rows of groups, each shown whole or not at all.
#include "ui/processors.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "platform/ascii.h"
#include "process/affinity.h"
#include "rules/at_rule.h"
#include "rules/container.h"
#include "ui/dialog.h"
#include "ui/globals.h"

namespace {

const UINT kTickFirst = 42001;  // menu ids of the sets
// Dialog units.
const int kMargin = 6;
const int kLine = 11;  // a row of boxes
const int kBoxHeight = 10;
const int kCoreGap = 4;  // between the cores of a row
const int kPadX = 5, kPadTop = 11, kPadBottom = 4;
const int kGroupGap = 4;
const int kRowBoxes = 8;  // a row of a group holds this many boxes at most
const int kButtonHeight = 14, kButtonGap = 4;
const int kScrollWidth = 10;
const int kTextHeight = 8;

// One group box and the boxes it frames.
struct Chunk {
  std::string title;
  // Each row's processors, a core's threads side by side; true where a core begins.
  std::vector<std::vector<std::pair<int, bool>>> rows;
  int width = 0, height = 0;  // dialog units
  int package = 0;
};

// A window of the boxes' area and where it goes, in pixels of the area
// before any scrolling, with the row of groups it is in.
struct Placed {
  HWND wnd;
  RECT at;
  int row;
};

struct State {
  ProcessorsAsk* ask = nullptr;
  Topology map;
  bool known = false;
  CpuSet present;
  CpuSet lacking;  // of the first choice, which no box shows
  std::vector<Placed> placed;
  std::vector<int> rowTops;  // pixels of the area, one past the last for its end
  int viewTop = 0, viewHeight = 0;
  int first = 0;  // the first row of groups shown
  HWND scroll = NULL;
  HWND tip = NULL;
  std::string tipText;  // read by the tooltip control after we return
};
std::map<HWND, State> states;

int Digits(int n) {
  int d = 1;
  while (n >= 10) n /= 10, d++;
  return d;
}

int Across(HWND dlg, int units) {
  RECT r = {0, 0, units, 0};
  MapDialogRect(dlg, &r);
  return r.right;
}

int Down(HWND dlg, int units) {
  RECT r = {0, 0, 0, units};
  MapDialogRect(dlg, &r);
  return r.bottom;
}

std::string Title(const Topology& map, int package, int node, int cache, ProcessorClass cls) {
  std::vector<std::string> parts;
  if (map.packages > 1) parts.push_back("package " + std::to_string(package));
  if (map.nodes.size() > 1) parts.push_back(node < 0 ? "no node" : "node " + std::to_string(node));
  if (map.caches > 1 && cache >= 0) parts.push_back("cache group " + std::to_string(cache));
  if (cls == kPerformance) parts.push_back("performance cores");
  if (cls == kEfficiency) parts.push_back("efficiency cores");
  if (cls == kMiddleClass) parts.push_back("middle cores");
  std::string title;
  for (const std::string& p : parts) title += (title.empty() ? "" : ", ") + p;
  if (title.empty()) return "Processors";
  title[0] = (char)(title[0] - 'a' + 'A');
  return title;
}

// The map's processors as group boxes: one for each package, node, cache
// group and class of core, its cores in rows; one taller than maxRows rows
// goes on in another box.
std::vector<Chunk> Chunks(const Topology& map, int boxWidth, int rowBoxes, int maxRows) {
  using Key = std::tuple<int, int, int, int>;
  std::map<Key, std::map<int, std::vector<std::pair<int, int>>>> groups;  // core -> (thread, cpu)
  for (const ProcessorPlace& p : map.cpus)
    groups[Key(p.package, p.node, p.cache, (int)p.cls)][p.core].push_back({p.thread, p.cpu});
  std::vector<Chunk> chunks;
  for (auto& g : groups) {
    size_t threads = 1;
    for (auto& core : g.second) {
      std::sort(core.second.begin(), core.second.end());
      threads = std::max(threads, core.second.size());
    }
    const size_t perRow = std::max<size_t>(1, (size_t)rowBoxes / threads);
    const std::string title = Title(map, std::get<0>(g.first), std::get<1>(g.first), std::get<2>(g.first),
                                    (ProcessorClass)std::get<3>(g.first));
    const size_t start = chunks.size();
    Chunk chunk;
    size_t inRow = 0;
    for (auto& core : g.second) {
      if (chunk.rows.empty() || inRow == perRow) {
        if ((int)chunk.rows.size() == maxRows) {
          chunks.push_back(chunk);
          chunk = Chunk();
        }
        chunk.rows.emplace_back();
        inRow = 0;
      }
      for (size_t t = 0; t < core.second.size(); t++) chunk.rows.back().push_back({core.second[t].second, t == 0});
      inRow++;
    }
    if (!chunk.rows.empty()) chunks.push_back(chunk);
    for (size_t c = start; c < chunks.size(); c++) {
      chunks[c].title = c > start ? title + " (continued)" : title;
      chunks[c].package = std::get<0>(g.first);
      chunks[c].width = 2 * kPadX + (int)(perRow * threads) * boxWidth + (int)(perRow - 1) * kCoreGap;
      chunks[c].height = kPadTop + (int)chunks[c].rows.size() * kLine + kPadBottom;
    }
  }
  return chunks;
}

HWND Make(HWND dlg, const char* cls, const std::string& text, DWORD style, int id, const RECT& at) {
  HWND w = CreateWindowExA(0, cls, text.c_str(), WS_CHILD | style, at.left, at.top, at.right - at.left,
                           at.bottom - at.top, dlg, (HMENU)(INT_PTR)id, HInstance, NULL);
  // Windows gives a control made so the system's font, not its dialog's.
  if (w) SendMessageA(w, WM_SETFONT, (WPARAM)SendMessageA(dlg, WM_GETFONT, 0, 0), FALSE);
  return w;
}

RECT Pixels(HWND dlg, int x, int y, int cx, int cy) {
  RECT r = {x, y, x + cx, y + cy};
  MapDialogRect(dlg, &r);
  return r;
}

void Describe(State& s, HWND dlg, HWND box) {
  if (!s.tip) {
    s.tip = CreateWindowExA(0, TOOLTIPS_CLASSA, NULL, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, dlg, NULL, NULL, NULL);
    if (!s.tip) return;
    SendMessageA(s.tip, TTM_SETMAXTIPWIDTH, 0, 600);
  }
  TOOLINFOA tool;
  memset(&tool, 0, sizeof tool);
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = dlg;
  tool.uId = (UINT_PTR)box;
  tool.lpszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(s.tip, TTM_ADDTOOLA, 0, (LPARAM)&tool);
}

// The rows of groups from first on that fit the area, each whole.
void ShowFrom(State& s, int first) {
  const int rows = (int)s.rowTops.size() - 1;
  first = std::max(0, std::min(first, rows - 1));
  s.first = first;
  int end = first + 1;
  while (end < rows && s.rowTops[end + 1] - s.rowTops[first] <= s.viewHeight) end++;
  const int shift = s.viewTop - s.rowTops[first];
  for (const Placed& p : s.placed) {
    bool shown = p.row >= first && p.row < end;
    if (shown)
      SetWindowPos(p.wnd, NULL, p.at.left, p.at.top + shift, p.at.right - p.at.left, p.at.bottom - p.at.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(p.wnd, shown ? SW_SHOW : SW_HIDE);
  }
  if (s.scroll) {
    SCROLLINFO info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = first;
    SetScrollInfo(s.scroll, SB_CTL, &info, TRUE);
  }
}

// The last first row that still fills the area.
int LastFirst(const State& s) {
  const int rows = (int)s.rowTops.size() - 1;
  int last = rows - 1;
  while (last > 0 && s.rowTops[rows] - s.rowTops[last - 1] <= s.viewHeight) last--;
  return last;
}

void Scroll(State& s, WPARAM wp) {
  int to = s.first;
  switch (LOWORD(wp)) {
    case SB_LINEUP:
    case SB_PAGEUP:
      to--;
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      to++;
      break;
    case SB_TOP:
      to = 0;
      break;
    case SB_BOTTOM:
      to = LastFirst(s);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      to = HIWORD(wp);
      break;
    default:
      return;
  }
  ShowFrom(s, std::min(to, LastFirst(s)));
}

std::string Note(const State& s) {
  std::string note;
  if (!s.known) note = "This system does not tell its processor map. ";
  std::string confined = ConfinementNote(s.map);
  if (!confined.empty()) note += "This copy is " + confined + ". ";
  if (!s.lacking.Empty()) note += "Also CPU " + FormatCpuSet(s.lacking, ", ") + ", which no box here shows: kept.";
  return note;
}

void Tick(HWND dlg, const State& s, const CpuSet& set) {
  for (int cpu : s.present.List()) CheckDlgButton(dlg, IDC_CPU0 + cpu, set.Has(cpu) ? BST_CHECKED : BST_UNCHECKED);
}

CpuSet Ticked(HWND dlg, const State& s) {
  CpuSet set;
  for (int cpu : s.present.List())
    if (IsDlgButtonChecked(dlg, IDC_CPU0 + cpu) == BST_CHECKED) set.Add(cpu);
  return set;
}

void Layout(HWND dlg, State& s) {
  RECT work = {0, 0, 1024, 768};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT outer, client;
  GetWindowRect(dlg, &outer);
  GetClientRect(dlg, &client);
  // A window not yet shown may not know its frame (a window manager's, on
  // Linux): room is kept for one of a caption and borders.
  const int frameX = (outer.right - outer.left) - client.right, frameY = (outer.bottom - outer.top) - client.bottom;
  const int roomFrameX = std::max(frameX, 16), roomFrameY = std::max(frameY, 40);
  // The screen's room in dialog units.
  const int unitX = std::max(1, Across(dlg, 400)), unitY = std::max(1, Down(dlg, 400));
  const int roomX = (int)((long long)(work.right - work.left - roomFrameX) * 400 / unitX);
  const int roomY = (int)((long long)(work.bottom - work.top - roomFrameY) * 400 / unitY);

  const int top = kMargin + kTextHeight + 4;
  const int bottom = 4 + kTextHeight + 4 + kButtonHeight + kMargin;
  const int viewMax = std::max(kPadTop + kLine + kPadBottom, roomY - top - bottom);
  const int boxWidth = 31 + 4 * Digits(s.present.Empty() ? 0 : s.present.Highest());
  // Rows as wide as the screen has room for, up to kRowBoxes.
  const int rowBoxes = std::max(
      1, std::min(kRowBoxes, (roomX - 2 * kMargin - kScrollWidth - kGroupGap - 2 * kPadX - 3 * kCoreGap) / boxWidth));
  std::vector<Chunk> chunks = Chunks(s.map, boxWidth, rowBoxes, std::max(1, (viewMax - kPadTop - kPadBottom) / kLine));

  int chunkWidth = 0;
  for (const Chunk& c : chunks) chunkWidth = std::max(chunkWidth, c.width);
  const int buttonsWidth = 56 + 50 + 50 + 50 + 50 + 4 * kButtonGap + 8;
  const int columns = std::max(
      1, std::min((int)chunks.size(), (roomX - 2 * kMargin - kScrollWidth + kGroupGap) / (chunkWidth + kGroupGap)));

  // Rows of groups, a package starting a row of its own.
  std::vector<int> rowOf(chunks.size()), colOf(chunks.size());
  std::vector<int> rowHeights;
  for (size_t i = 0, col = 0; i < chunks.size(); i++) {
    bool fresh = i == 0 || col == (size_t)columns || chunks[i].package != chunks[i - 1].package;
    if (fresh) rowHeights.push_back(0), col = 0;
    rowOf[i] = (int)rowHeights.size() - 1;
    colOf[i] = (int)col++;
    rowHeights.back() = std::max(rowHeights.back(), chunks[i].height + kGroupGap);
  }
  int contentHeight = 0;
  std::vector<int> rowTopsUnits;
  for (int h : rowHeights) rowTopsUnits.push_back(contentHeight), contentHeight += h;
  rowTopsUnits.push_back(contentHeight);
  const bool scrolls = contentHeight > viewMax;
  const int viewHeight = scrolls ? viewMax : std::max(contentHeight, kLine);
  const int usedColumns = std::max(1, std::min(columns, (int)chunks.size()));
  const int contentWidth = std::max(usedColumns * (chunkWidth + kGroupGap) - kGroupGap, buttonsWidth) +
                           (scrolls ? kScrollWidth + kGroupGap : 0);
  const int width = contentWidth + 2 * kMargin, height = top + viewHeight + bottom;

  s.viewTop = Down(dlg, top);
  s.viewHeight = Down(dlg, viewHeight);
  for (int t : rowTopsUnits) s.rowTops.push_back(Down(dlg, t));
  for (size_t i = 0; i < chunks.size(); i++) {
    const Chunk& c = chunks[i];
    const int x = kMargin + colOf[i] * (chunkWidth + kGroupGap), y = rowTopsUnits[(size_t)rowOf[i]];
    RECT frame = Pixels(dlg, x, y, c.width, c.height);
    if (HWND g = Make(dlg, "Button", c.title, BS_GROUPBOX, -1, frame)) s.placed.push_back({g, frame, rowOf[i]});
    for (size_t r = 0; r < c.rows.size(); r++) {
      int bx = x + kPadX;
      for (size_t k = 0; k < c.rows[r].size(); k++) {
        const int cpu = c.rows[r][k].first;
        if (k && c.rows[r][k].second) bx += kCoreGap;  // a gap after each core's threads
        RECT at = Pixels(dlg, bx, y + kPadTop + (int)r * kLine, boxWidth, kBoxHeight);
        HWND box = Make(dlg, "Button", "CPU " + std::to_string(cpu), WS_TABSTOP | BS_AUTOCHECKBOX, IDC_CPU0 + cpu, at);
        if (box) {
          s.placed.push_back({box, at, rowOf[i]});
          Describe(s, dlg, box);
        }
        bx += boxWidth;
      }
    }
  }
  if (scrolls) {
    RECT at = Pixels(dlg, width - kMargin - kScrollWidth, top, kScrollWidth, viewHeight);
    s.scroll = Make(dlg, "ScrollBar", "", WS_VISIBLE | WS_TABSTOP | SBS_VERT, IDC_PROCESSORS_SCROLL, at);
    SCROLLINFO info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = LastFirst(s);
    info.nPage = 1;
    SetScrollInfo(s.scroll, SB_CTL, &info, TRUE);
  }

  // The template's controls, around the boxes.
  auto place = [&](int id, int x, int y, int cx, int cy) {
    RECT r = Pixels(dlg, x, y, cx, cy);
    SetWindowPos(GetDlgItem(dlg, id), NULL, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(IDC_PROCESSORS_PATH, kMargin, kMargin, contentWidth, kTextHeight);
  const int noteY = top + viewHeight + 4, buttonsY = noteY + kTextHeight + 4;
  place(IDC_PROCESSORS_NOTE, kMargin, noteY, contentWidth, kTextHeight);
  place(IDC_PROCESSORS_TICK, kMargin, buttonsY, 56, kButtonHeight);
  place(IDC_PROCESSORS_ALL, kMargin + 56 + kButtonGap, buttonsY, 50, kButtonHeight);
  place(IDC_PROCESSORS_NONE, kMargin + 56 + 50 + 2 * kButtonGap, buttonsY, 50, kButtonHeight);
  place(IDCANCEL, width - kMargin - 50, buttonsY, 50, kButtonHeight);
  place(IDOK, width - kMargin - 100 - kButtonGap, buttonsY, 50, kButtonHeight);

  // Centred on the screen's free area, as DS_CENTER placed the template's size.
  RECT size = Pixels(dlg, 0, 0, width, height);
  const int cx = size.right + frameX, cy = size.bottom + frameY;
  SetWindowPos(dlg, NULL, work.left + std::max<LONG>(0, (work.right - work.left - cx) / 2),
               work.top + std::max<LONG>(0, (work.bottom - work.top - cy) / 2), cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowFrom(s, 0);
}

void TickMenu(HWND dlg, State& s, HWND from, LPARAM lp) {
  const std::vector<std::string> words = s.known ? SetWordsAll(s.map) : std::vector<std::string>();
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < words.size(); i++) AppendMenuA(menu, MF_STRING, kTickFirst + i, ("Tick " + words[i]).c_str());
  if (words.empty())
    AppendMenuA(menu, MF_STRING | MF_GRAYED, kTickFirst - 1,
                s.known ? "No processor sets: this machine's processors are all alike"
                        : "No processor sets: this system does not tell its processor map");
  POINT at = {(short)LOWORD(lp), (short)HIWORD(lp)};
  if (lp == -1) {  // the menu key or the button: beside the control
    RECT r;
    if (GetWindowRect(from, &r)) at.x = r.left, at.y = r.bottom;
  }
  UINT cmd = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, dlg, NULL);
  DestroyMenu(menu);
  if (cmd < kTickFirst || cmd >= kTickFirst + words.size()) return;
  CpuSet set;
  std::string why;
  if (!NamedSet(s.map, words[cmd - kTickFirst], &set, &why)) return;
  // A whole choice: what no box shows goes with the rest.
  s.lacking = CpuSet();
  SetWindowTextA(GetDlgItem(dlg, IDC_PROCESSORS_NOTE), Note(s).c_str());
  Tick(dlg, s, set);
}

void Init(HWND dlg, ProcessorsAsk* ask) {
  State& s = states[dlg];
  s = State();
  s.ask = ask;
  DWORD error = 0;
  s.known = ReadProcessorMap(&s.map, &error);
  if (!s.known) s.map = PlainMap();
  s.present = MapProcessors(s.map);
  s.lacking = ask->processors;
  s.lacking.Without(s.present);
  if (!ask->caption.empty()) SetWindowTextA(dlg, ask->caption.c_str());
  SetWindowTextA(GetDlgItem(dlg, IDC_PROCESSORS_PATH), ask->path.c_str());
  Layout(dlg, s);
  SetWindowTextA(GetDlgItem(dlg, IDC_PROCESSORS_NOTE), Note(s).c_str());
  Tick(dlg, s, ask->processors);
}

void Ok(HWND dlg, State& s) {
  CpuSet chosen = Ticked(dlg, s) | s.lacking;
  if (s.ask->store && !s.ask->store(dlg, chosen)) return;
  s.ask->processors = chosen;
  EndDialog(dlg, IDOK);
}

}  // namespace

CpuSet RuleProcessors(const char* path) {
  std::string lower = FoldedAscii(path ? path : "");
  std::string text;
  DWORD mask = 0;
  bool wide = false;
  {
    std::lock_guard<std::mutex> hold(containerLock);
    wide = FindAtText(container, lower.c_str(), &text);
    if (!wide) mask = container.Find(lower.c_str());
  }
  if (!wide) return CpuSet::FromMask(mask);
  Topology map;
  DWORD error = 0;
  if (!ReadProcessorMap(&map, &error)) map = PlainMap();
  CpuSet set;
  std::string why;
  // A set word this machine has no such set for names none of its processors.
  return ParseProcessors(text.c_str(), map, &set, &why) ? set : CpuSet();
}

INT_PTR CALLBACK ProcessorsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    Init(dlg, reinterpret_cast<ProcessorsAsk*>(lp));
    return TRUE;
  }
  auto it = states.find(dlg);
  if (it == states.end()) return FALSE;
  State& s = it->second;
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          Ok(dlg, s);
          break;
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          break;
        case IDC_PROCESSORS_TICK:
          TickMenu(dlg, s, GetDlgItem(dlg, IDC_PROCESSORS_TICK), -1);
          break;
        case IDC_PROCESSORS_ALL:
        case IDC_PROCESSORS_NONE:
          s.lacking = CpuSet();
          SetWindowTextA(GetDlgItem(dlg, IDC_PROCESSORS_NOTE), Note(s).c_str());
          Tick(dlg, s, LOWORD(wp) == IDC_PROCESSORS_ALL ? s.present : CpuSet());
          break;
      }
      return TRUE;
    case WM_VSCROLL:
      Scroll(s, wp);
      return TRUE;
    case WM_CONTEXTMENU:
      TickMenu(dlg, s, (HWND)wp, lp);
      return TRUE;
    case WM_NOTIFY: {
      NMHDR* hdr = (NMHDR*)lp;
      if (!hdr || hdr->code != TTN_GETDISPINFOA) return FALSE;
      auto* info = (NMTTDISPINFOA*)lp;
      int cpu = GetDlgCtrlID((HWND)info->hdr.idFrom) - IDC_CPU0;
      s.tipText = cpu >= 0 && s.present.Has(cpu) && s.known ? DescribeProcessor(s.map, cpu) : std::string();
      info->lpszText = &s.tipText[0];
      return TRUE;
    }
    case WM_DESTROY:
      states.erase(it);
      return FALSE;
  }
  return FALSE;
}

INT_PTR AskProcessors(HWND owner, ProcessorsAsk* ask) {
  return DialogBoxParamA(HInstance, "PROCESSORS", owner, ProcessorsDlgProc, (LPARAM)ask);
}
