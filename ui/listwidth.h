#pragma once

#include "platform/win.h"

// Gives the list box the horizontal extent of its widest entry, in its own
// font, so that every entry can be read whole by scrolling, and brings it
// back to the left edge.
void FitListWidth(HWND list);
