// Replaces the first occurrence of one text inside another, in place.
#pragma once

#include <stddef.h>

// Where the replacement begins in text, or null when find does not occur.
// With a longer replacement the buffer must hold the longer text.
char* strsust(char* text, const char* find, const char* with);
// The same in a buffer of size bytes: null, and the text unchanged, also when
// the text is not terminated within the buffer or the result would not fit.
char* strsustn(char* text, size_t size, const char* find, const char* with);
