// A GUI program starts with no console, so what it prints would be lost:
// the console it was started from takes standard output and error, unless
// they were sent somewhere already (a file, a pipe), and its Ctrl+C.
#include <stdio.h>

#include "platform/win.h"

namespace {

bool Usable(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

struct ParentConsole {
  ParentConsole() {
    bool out = Usable(STD_OUTPUT_HANDLE), err = Usable(STD_ERROR_HANDLE);
    // Attached also when both go elsewhere: Ctrl+C there reaches the program.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && freopen("CONOUT$", "w", stdout)) setvbuf(stdout, NULL, _IONBF, 0);
    if (!err && freopen("CONOUT$", "w", stderr)) setvbuf(stderr, NULL, _IONBF, 0);
  }
} parentConsole;

// Only top-level windows are told of the end of the session, so a hidden
// one, pumped on a thread of its own since the caller may never pump.
PHANDLER_ROUTINE sessionHandler;
HANDLE sessionReady;
bool sessionWindowMade;

LRESULT CALLBACK SessionProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_QUERYENDSESSION) return TRUE;  // never in the way of the end
  // Windows may end the process once this returns: the handler ends first.
  if (msg == WM_ENDSESSION && wp) sessionHandler((lp & ENDSESSION_LOGOFF) ? CTRL_LOGOFF_EVENT : CTRL_SHUTDOWN_EVENT);
  if (msg == WM_ENDSESSION) return 0;
  return DefWindowProcA(w, msg, wp, lp);
}

DWORD WINAPI SessionThread(LPVOID) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SessionProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "QuorvaneSessionEnd";
  HWND w = NULL;
  if (RegisterClassA(&wc))
    w = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
  DWORD error = GetLastError();
  sessionWindowMade = w != NULL;
  SetEvent(sessionReady);
  if (!w) return error;
  MSG m;
  while (GetMessageA(&m, NULL, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}

}  // namespace

BOOL ForwardSessionEnd(PHANDLER_ROUTINE handler) {
  if (!handler || sessionHandler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  sessionHandler = handler;
  sessionReady = CreateEventA(NULL, TRUE, FALSE, NULL);
  if (!sessionReady) return FALSE;
  HANDLE t = CreateThread(NULL, 0, SessionThread, NULL, 0, NULL);
  if (!t) return FALSE;
  HANDLE both[2] = {sessionReady, t};
  WaitForMultipleObjects(2, both, FALSE, INFINITE);
  if (sessionWindowMade) {
    CloseHandle(t);
    return TRUE;
  }
  DWORD error = ERROR_GEN_FAILURE;
  WaitForSingleObject(t, INFINITE);
  GetExitCodeThread(t, &error);
  CloseHandle(t);
  SetLastError(error ? error : ERROR_GEN_FAILURE);
  return FALSE;
}
