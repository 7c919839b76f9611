#include "ui/globals.h"

HINSTANCE HInstance;
HICON icon;
HWND ventana;
