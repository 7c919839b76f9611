/*
 * Holds the program-wide instance and icon handles, null until set.
 */
#include "ui/globals.h"

HINSTANCE HInstance;
HICON icon;
