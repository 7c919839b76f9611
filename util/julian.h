// Civil dates and Julian dates (days counted from noon). No time zones, no
// leap seconds; the day number follows the Gregorian calendar from 1 March
// 1900 through 28 February 2100.
#pragma once

#include <stddef.h>

double CivilAJuliano(int day, int month, int year, int hour, int minute, int second);
// Writes "d/m/y hh:mm:ss" and returns its length. The buffer must hold it.
int JulianoACivil(double julian, char* text);
// The same within size bytes: the text is cut to fit, and the result is the
// length of the whole text, as with snprintf.
int JulianoACivilN(double julian, char* text, size_t size);
