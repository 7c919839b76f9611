#include "ui/ui.h"

HINSTANCE HInstance;
HICON icon;
HANDLE thread;
