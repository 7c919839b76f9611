// A small program over the layer for the end-to-end test: its dialog
// procedure writes what it receives to the file named on its command line.
#include <cstdio>
#include <cstring>

#include "platform/win.h"

namespace {

FILE* g_log = nullptr;
HICON g_icon = nullptr;

void Log(const char* fmt, unsigned long a = 0, unsigned long b = 0, unsigned long c = 0) {
  if (!g_log) return;
  fprintf(g_log, fmt, a, b, c);
  fputc('\n', g_log);
  fflush(g_log);
}

BOOL Tray(HWND h, DWORD msg) {
  NOTIFYICONDATAA d{};
  d.cbSize = NOTIFYICONDATAA_V1_SIZE;
  d.hWnd = h;
  d.uID = 1;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = WM_USER + 1;
  d.hIcon = g_icon;
  strcpy(d.szTip, "Quorvane probe");
  return Shell_NotifyIconA(msg, &d);
}

INT_PTR Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITDIALOG:
      SetClassLongA(h, GCL_HICON, static_cast<LONG>(reinterpret_cast<uintptr_t>(g_icon)));
      Log("add %lu", static_cast<unsigned long>(Tray(h, NIM_ADD)));
      Log("init");
      return TRUE;
    case WM_COMMAND: {
      unsigned id = LOWORD(wp);
      Log("command %lu %lu checked %lu", id, HIWORD(wp), id >= 200 && id < 232 ? IsDlgButtonChecked(h, id) : 0);
      if (id == IDCANCEL) {
        Tray(h, NIM_DELETE);
        PostQuitMessage(0);
      }
      return TRUE;
    }
    case WM_USER + 1:
      Log("tray %lu %lu", static_cast<unsigned long>(wp), static_cast<unsigned long>(lp));
      return TRUE;
    case WM_DESTROY:
      Log("destroy");
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR cmd, int) {
  g_log = fopen(cmd && *cmd ? cmd : "/dev/null", "w");
  g_icon = LoadIconA(inst, MAKEINTRESOURCE(1));
  Log("icon %lu", g_icon != nullptr);
  INT_PTR r = DialogBoxParamA(inst, "DIALOG", nullptr, Proc, 0);
  Log("result %ld", static_cast<unsigned long>(r));
  if (g_log) fclose(g_log);
  return 0;
}
