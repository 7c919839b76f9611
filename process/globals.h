// State shared by the dialog and the enforcement thread.
#pragma once

#include <mutex>

#include "platform/win.h"
#include "rules/mydata.h"

// The rules. Every lookup by the enforcement thread and every change of the
// list by the dialog happens under containerLock: a change frees records and
// moves the slot block under a lookup's feet.
extern MYDATA container;
extern std::mutex containerLock;
// Lower-cased path of the application saved last: the target of the apply walk.
extern char fname[260];
// The main dialog, whose list the fill walk adds to.
extern HWND ventana;
// The enforcement thread, running Thread1.
extern HANDLE thread;
