// The processors dialog "PROCESSORS": a box for every processor of the
// machine, made at run time to its number and grouped as its map groups
// them (packages, nodes, cache groups, cores), with the sets' Tick menu.
// The main dialog's "&Processors..." and the rules window's "C&hange..." and
// "&Add..." ask through it.
#pragma once

#include <functional>
#include <string>

#include "platform/win.h"
#include "process/topology.h"
#include "ui/processor_map.h"
#include "util/cpuset.h"

// Controls of the template; processor n's box is IDC_CPU0 + n.
#define IDC_PROCESSORS_PATH 120
#define IDC_PROCESSORS_NOTE 121
#define IDC_PROCESSORS_TICK 122
#define IDC_PROCESSORS_ALL 123
#define IDC_PROCESSORS_NONE 124
#define IDC_PROCESSORS_SCROLL 125

struct ProcessorsAsk {
  std::string caption;  // the template's when empty
  std::string path;     // the program, shown at the top
  // In: ticked at first. Out, on IDOK: the ticked processors, with those of
  // the first choice that this machine lacks (no box shows them).
  CpuSet processors;
  // When given, OK ends the dialog only once this has stored the choice;
  // false leaves it open for another try (the user was told why).
  std::function<bool(HWND owner, const CpuSet& chosen)> store;
};

// The dialog over owner: IDOK with the choice, IDCANCEL, or -1 when it
// cannot be shown.
INT_PTR AskProcessors(HWND owner, ProcessorsAsk* ask);
// Its procedure; lp of WM_INITDIALOG is the ProcessorsAsk.
INT_PTR CALLBACK ProcessorsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// The processors of path's rule (held in container): its mask, or for a
// rule written as a list or set words, that text read over the map; empty
// when the path holds no rule.
CpuSet RuleProcessors(const char* path);
