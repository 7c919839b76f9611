// The rules window against the system's own list view (Wine's comctl32
// here), from the program's very template: its headers, long values shown
// whole and scrolled to, and a sort by a press on each header.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"
#include "rules/container.h"
#include "services/rules_file.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "ui/rules_window.h"

namespace {

using Step = std::function<void(HWND)>;
Step* step;

INT_PTR CALLBACK Harness(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 77) {
    KillTimer(dlg, 77);
    (*step)(dlg);
    EndDialog(dlg, 5);
    return TRUE;
  }
  INT_PTR r = RulesDlgProc(dlg, msg, wp, lp);
  if (msg == WM_INITDIALOG) SetTimer(dlg, 77, 50, NULL);
  return r;
}

void RunWindow(Step s) {
  step = &s;
  EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(NULL), "RULES", NULL, Harness, 0), 5);
  step = nullptr;
}

HWND List(HWND dlg) { return GetDlgItem(dlg, IDC_RULES); }

std::string Cell(HWND list, int row, int column) {
  char text[600] = {0};
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)&item);
  return text;
}

std::vector<std::string> Names(HWND list) {
  std::vector<std::string> out;
  int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int r = 0; r < n; r++) out.push_back(Cell(list, r, 0));
  return out;
}

// A press on the header's section, as the mouse makes it.
void PressHeader(HWND list, int column) {
  HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
  RECT r{};
  SendMessageA(header, HDM_GETITEMRECT, (WPARAM)column, (LPARAM)&r);
  LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(header, WM_LBUTTONUP, 0, at);
}

class RulesWindowOnWindows : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    if (HasFatalFailure()) return;
    InitCommonControls();
    while (container.GetCount() > 0) container.Del(0);
  }
  void TearDown() override {
    while (container.GetCount() > 0) container.Del(0);
    EnteredScratch::TearDown();
  }
  void WriteRules(const std::string& bytes) {
    Put(dir_ + "\\data.txt", bytes);
    ASSERT_TRUE(LoadRules());
  }
};

TEST_F(RulesWindowOnWindows, HeadersAndLongValuesShownWhole) {
  const std::string name(150, 'n');
  WriteRules("c:\\" + name + ".exe|0001\r\nc:\\short.exe|0001\r\n");
  RunWindow([&](HWND dlg) {
    HWND list = List(dlg);
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 5);
    const char* want[] = {"Program", "Folder", "Processors", "State", "Rules file"};
    for (int c = 0; c < 5; c++) {
      char text[64] = {0};
      HDITEMA item;
      memset(&item, 0, sizeof item);
      item.mask = HDI_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(header, HDM_GETITEMA, (WPARAM)c, (LPARAM)&item);
      EXPECT_STREQ(text, want[c]);
    }
    // No header cut short: each column wider than its header's text.
    for (int c = 0; c < 5; c++) {
      int width = (int)SendMessageA(list, LVM_GETCOLUMNWIDTH, (WPARAM)c, 0);
      int text = (int)SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, (LPARAM)want[c]);
      EXPECT_GE(width, text + 12) << want[c];  // the header's margins, 6 pixels a side
    }
    ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2);
    int row = Cell(list, 0, 0) == name + ".exe" ? 0 : 1;
    EXPECT_EQ(Cell(list, row, 0), name + ".exe");
    EXPECT_EQ(Cell(list, row, 3), "not running, no program at this path");
    // Each column at least as wide as its widest text in the list's font.
    int total = 0;
    for (int c = 0; c < 5; c++) {
      int width = (int)SendMessageA(list, LVM_GETCOLUMNWIDTH, (WPARAM)c, 0);
      total += width;
      for (int r = 0; r < 2; r++) {
        std::string text = Cell(list, r, c);
        int needs = (int)SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, (LPARAM)text.c_str());
        EXPECT_GE(width, needs) << "column " << c << " cuts " << text;
      }
    }
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_GT(total, client.right) << "the long name is wider than the list";
    SCROLLINFO bar;
    memset(&bar, 0, sizeof bar);
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_RANGE | SIF_PAGE;
    ASSERT_TRUE(GetScrollInfo(list, SB_HORZ, &bar)) << "a scroll bar across";
    EXPECT_GE(bar.nMax - bar.nMin + 1, total) << "as far as the columns reach";
    SendMessageA(list, LVM_SCROLL, 100000, 0);
    EXPECT_GT(GetScrollPos(list, SB_HORZ), 0) << "and scrolled to";
  });
}

TEST_F(RulesWindowOnWindows, SortsByAPressOnEachHeader) {
  std::string self(MAX_PATH, 0);
  self.resize(GetModuleFileNameA(NULL, &self[0], MAX_PATH));
  CreateDirectoryA((dir_ + "\\bin").c_str(), NULL);
  CreateDirectoryA((dir_ + "\\alpha").c_str(), NULL);
  std::string mid = dir_ + "\\bin\\mid.exe", zulu = dir_ + "\\alpha\\zulu.exe";
  ASSERT_TRUE(CopyFileA(self.c_str(), mid.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(self.c_str(), zulu.c_str(), FALSE));
  WriteRules(mid + "|0003\r\n" + zulu + "|0001\r\nc:\\none\\alpha.exe|0002\r\n");
  using Order = std::vector<std::string>;
  struct Press {
    int column;
    Order want;
  } presses[] = {
      {0, {"alpha.exe", "mid.exe", "zulu.exe"}},  // program
      {1, {"alpha.exe", "zulu.exe", "mid.exe"}},  // folder: c:\none, ...\alpha, ...\bin
      {2, {"zulu.exe", "mid.exe", "alpha.exe"}},  // processors: 0, 0-1, 1
      {3, {"zulu.exe", "mid.exe", "alpha.exe"}},  // state: not running (by path), no program
      {3, {"alpha.exe", "mid.exe", "zulu.exe"}},  // and the other way
  };
  RunWindow([&](HWND dlg) {
    HWND list = List(dlg);
    EXPECT_EQ(Names(list), (Order{"alpha.exe", "zulu.exe", "mid.exe"})) << "by path at first";
    for (const Press& p : presses) {
      SCOPED_TRACE(p.column);
      PressHeader(list, p.column);
      EXPECT_EQ(Names(list), p.want);
    }
  });
}

}  // namespace
