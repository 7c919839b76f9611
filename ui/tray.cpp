#include "ui/tray.h"

#include <string.h>

#include "ui/dialog.h"
#include "process/affinity.h"
#include "ui/globals.h"
#include "util/cpulist.h"

namespace {

// The shell finds an icon by its window and id together, so a balloon needs the id the icon was
// added with.
const UINT kIconId = 1;

std::string Instances(int n) { return std::to_string(n) + (n == 1 ? " instance" : " instances"); }

}  // namespace

BOOL TrayMessage(HWND wnd, DWORD msg, UINT id, HICON ic, const char* tip) {
  NOTIFYICONDATAA d;
  memset(&d, 0, sizeof d);
  d.cbSize = NOTIFYICONDATAA_V1_SIZE;
  d.hWnd = wnd;
  d.uID = id;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = WM_TRAYNOTIFY;
  d.hIcon = ic;
  if (tip) {
    // The count includes the NUL, so the tip's last character is dropped:
    // "Quorvane " shows as "Quorvane". The short record holds 64.
    int n = lstrlenA(tip);
    // A tip of 70 characters gives 64 here, so 63 of them and the NUL fill the field.
    if (n > 64) n = 64;
    if (n > 0) lstrcpynA(d.szTip, tip, n);
  }
  return Shell_NotifyIconA(msg, &d);
}

BOOL TrayBalloon(HWND wnd, UINT id, const char* title, const char* text, DWORD kind) {
  NOTIFYICONDATAA d;
  memset(&d, 0, sizeof d);
  // The balloon's fields lie beyond the short record, so the shell needs the longer size to read
  // them.
  d.cbSize = NOTIFYICONDATAA_V2_SIZE;
  d.hWnd = wnd;
  d.uID = id;
  // With this flag alone the icon, its tip and its callback message stay as they are.
  d.uFlags = NIF_INFO;
  d.uTimeout = 10000;
  d.dwInfoFlags = kind;
  lstrcpynA(d.szInfoTitle, title ? title : "", sizeof d.szInfoTitle);
  lstrcpynA(d.szInfo, text ? text : "", sizeof d.szInfo);
  return Shell_NotifyIconA(NIM_MODIFY, &d);
}

namespace {

std::string PinnedTo(int held, int found, const char* path, const std::string& list) {
  if (!found) return std::string("No instance of ") + path + " runs now; it starts on CPU " + list;
  std::string text = "Pinned " + (held == found ? Instances(held) : std::to_string(held) + " of " + Instances(found)) +
                     " of " + path + " to CPU " + list;
  if (held < found) text += "; the system refused the others";
  return text;
}

}  // namespace

std::string PinnedText(int held, int found, const char* path, DWORD mask) {
  return PinnedTo(held, found, path, FormatCpuList(mask, ","));
}

std::string FreedText(int held, int found, const char* path) {
  if (!found) return std::string("No instance of ") + path + " runs now; it starts on every processor";
  std::string text =
      "Freed " + (held == found ? Instances(held) : std::to_string(held) + " of " + Instances(found)) + " of " + path;
  if (held < found) text += "; the system refused the others";
  return text;
}

std::string CountTip(int rules, int held) {
  return "Quorvane: " + std::to_string(rules) + (rules == 1 ? " rule, " : " rules, ") + std::to_string(held) +
         (held == 1 ? " process" : " processes");
}

namespace {

// A balloon's text is cut at its field; a path longer than that still shows
// where it begins.
void Tell(const std::string& text, bool refused) {
  if (!ventana) return;
  TrayBalloon(ventana, kIconId, "Quorvane", text.c_str(), refused ? NIIF_WARNING : NIIF_INFO);
}

}  // namespace

void TellChange(const char* path, const CpuSet& processors, SetCount c) {
  if (!processors.Wide()) return TellChange(path, processors.Low32(), c);
  bool freed = processors == GetSystemProcessors();
  Tell(freed ? FreedText(c.held, c.matched, path) : PinnedTo(c.held, c.matched, path, FormatCpuSet(processors, ",")),
       c.held < c.matched);
}

void TellChange(const char* path, DWORD mask, SetCount c) {
  bool freed = !mask || mask == GetCPUMask();
  Tell(freed ? FreedText(c.held, c.matched, path) : PinnedText(c.held, c.matched, path, mask), c.held < c.matched);
}
