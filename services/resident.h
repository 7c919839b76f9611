// A resident copy's start and stop, one for the tray program and --headless
// alike: the rules read, the enforcement thread started, and the way out
// shared by "&Exit", the end of the session, a signal, the end of --headless
// and a dialog that could not be shown. Only here is the thread started and
// stopped, so its handle lives here too.
#pragma once

#include <string>

#include "platform/win.h"

// The enforcement thread, running Thread1; null while none runs.
extern HANDLE thread;

// What a way of running adds to the passes; each may be null. The first
// three become the thread's hooks (Thread1BeforePass, Thread1AfterPass,
// Thread1Report) before it starts; rulesRead is given LoadRules' result once
// the rules are in, before the first pass.
struct ResidentHooks {
  void (*beforePass)(void) = nullptr;
  void (*afterPass)(int rules, int held) = nullptr;
  void (*report)(const std::string& text) = nullptr;
  void (*rulesRead)(BOOL read) = nullptr;
};

// Reads data.txt into container and starts the enforcement thread, whose
// first pass runs at once with those rules; then tells a file that could not
// be read, as enforcement goes on with what was. FALSE when the thread could
// not start: thread stays null, the user has been told (standard error, and
// a box where the rules' errors get one) and GetLastError says why; whether
// the copy goes on without enforcement is its caller's choice. With enforce
// false the rules are read for the way out alone, and no thread starts.
BOOL StartResident(const ResidentHooks& hooks, bool enforce = true);

// Saves the rules (telling the user when that fails) and stops and joins the
// enforcement thread. Only the first call after ResetExitSteps acts; every
// call returns the program's exit status: 0, or 1 when the rules were not saved.
int ExitSteps(HWND owner);
void ResetExitSteps();
