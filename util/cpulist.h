// Processor masks as lists of processor numbers: "0-3,8" is processors 0, 1,
// 2, 3 and 8. Bit i of a mask is processor i; masks have 32 bits.
#pragma once

#include <string>

#include "platform/win.h"

// The mask's processors in ascending order, runs of two or more as "a-b",
// items joined by sep; "" for an empty mask.
std::string FormatCpuList(DWORD mask, const char* sep);
// A list of numbers and ranges "a-b" (a <= b) joined by commas, blanks allowed
// around each item. False, and *mask untouched, for anything else: an empty
// list or item, a sign, a processor above 31.
bool ParseCpuList(const char* text, DWORD* mask);
