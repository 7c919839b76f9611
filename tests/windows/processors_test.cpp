// The processors dialog against the system's own dialog manager and controls
// (Wine's user32 here), from the program's very template: the boxes made at
// run time for this machine's processors, framed by their group boxes, within
// the dialog and the screen, and a choice made there given back.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"
#include "process/affinity.h"
#include "ui/dialog.h"
#include "ui/processors.h"

namespace {

using Step = std::function<void(HWND)>;
Step* step;

INT_PTR CALLBACK Harness(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 77) {
    // The step reads what is shown, so it waits for the dialog's own show,
    // which a busy machine may bring after the first tick.
    if (!IsWindowVisible(dlg)) return TRUE;
    KillTimer(dlg, 77);
    (*step)(dlg);
    return TRUE;
  }
  INT_PTR r = ProcessorsDlgProc(dlg, msg, wp, lp);
  if (msg == WM_INITDIALOG) SetTimer(dlg, 77, 50, NULL);
  return r;
}

std::string ClassOf(HWND h) {
  char name[64] = {0};
  GetClassNameA(h, name, sizeof name);
  return name;
}

std::string TextOf(HWND h) {
  char text[256] = {0};
  GetWindowTextA(h, text, sizeof text);
  return text;
}

bool Inside(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

TEST(ProcessorsOnWindows, BoxesMadeForEveryProcessorAndAChoiceGiven) {
  InitCommonControls();
  const CpuSet present = PresentProcessors();
  ASSERT_FALSE(present.Empty());
  const int last = present.Highest();
  ProcessorsAsk ask;
  ask.path = "c:\\wide\\program.exe";
  ask.processors.Add(present.Lowest());
  Step s = [&](HWND dlg) {
    RECT area{}, window{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    GetWindowRect(dlg, &window);
    EXPECT_TRUE(Inside(area, window)) << "the dialog within the screen's free area";
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDC_PROCESSORS_PATH)), "c:\\wide\\program.exe");
    // The group boxes, children of the dialog.
    std::vector<RECT> frames;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (ClassOf(c) == "Button" && (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX && IsWindowVisible(c)) {
        RECT r{};
        GetWindowRect(c, &r);
        frames.push_back(r);
      }
    EXPECT_FALSE(frames.empty()) << "no group box";
    RECT buttons{};
    GetWindowRect(GetDlgItem(dlg, IDOK), &buttons);
    for (int cpu : present.List()) {
      SCOPED_TRACE("CPU " + std::to_string(cpu));
      HWND box = GetDlgItem(dlg, IDC_CPU0 + cpu);
      ASSERT_TRUE(box);
      EXPECT_EQ(TextOf(box), "CPU " + std::to_string(cpu));
      EXPECT_EQ(GetWindowLongA(box, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
      // The dialog's font, not the system's.
      EXPECT_EQ(SendMessageA(box, WM_GETFONT, 0, 0), SendMessageA(dlg, WM_GETFONT, 0, 0));
      if (!IsWindowVisible(box)) continue;  // scrolled out of sight
      RECT r{};
      GetWindowRect(box, &r);
      EXPECT_TRUE(Inside(window, r));
      EXPECT_LE(r.bottom, buttons.top) << "above the buttons";
      bool framed = false;
      for (const RECT& f : frames) framed = framed || Inside(f, r);
      EXPECT_TRUE(framed) << "in a group box";
    }
    EXPECT_EQ(GetDlgItem(dlg, IDC_CPU0 + last + 1), nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CPU0 + present.Lowest()), (UINT)BST_CHECKED);
    // "&None", then a press on the last processor's box, then OK.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_PROCESSORS_NONE, BN_CLICKED), 0);
    SendMessageA(GetDlgItem(dlg, IDC_CPU0 + last), BM_CLICK, 0, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  step = &s;
  EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(NULL), "PROCESSORS", NULL, Harness, (LPARAM)&ask), IDOK);
  step = nullptr;
  CpuSet want;
  want.Add(last);
  EXPECT_EQ(FormatCpuSet(ask.processors), FormatCpuSet(want));
}

}  // namespace
