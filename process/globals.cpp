#include "process/globals.h"

MYDATA container;
std::mutex containerLock;
char fname[260];
HWND ventana;
HANDLE thread;
