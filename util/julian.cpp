/*
 * Converts between a civil date with time and a Julian date held as a double. Both text functions
 * have Format build the whole text in a local buffer and differ only in how much they copy out.
 * Trunc and Wrap keep the conversions to int defined for extreme values.
 */
#include "util/julian.h"

#include <stdio.h>
#include <string.h>

namespace {

// Truncation toward zero into 32 bits; out of range saturates instead of
// being undefined.
int Trunc(double v) {
  if (v != v) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

// Wraps as 32-bit arithmetic does on the machines this was made for, without
// the undefined overflow of int.
int Wrap(long long v) { return static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(v))); }

// The longest text: six fields of at most 11 characters and 5 separators.
constexpr size_t kLongest = 6 * 11 + 5 + 1;

int Format(double j, char* out) {
  // Julian days start at noon, so the added half day makes z change at midnight and f the fraction
  // since then: 2451545.0 gives f = 0.5 and prints "1/1/2000 12:00:00".
  int z = Trunc(j + 0.5);
  double f = (j + 0.5) - z;
  long long a = z;
  // From 15 October 1582 on, the leap days the Gregorian calendar drops are added back; earlier
  // days come out as Julian calendar dates.
  if (z >= 2299161) {
    int alpha = Trunc((z - 1867216.25) / 36524.25);
    a = static_cast<long long>(z) + 1 + alpha - Trunc(alpha / 4.0);
  }
  int b = Wrap(a + 1524);
  int k = Trunc((b - 122.1) / 365.25);
  int l = Trunc(365.25 * k);
  int e = Trunc((static_cast<double>(b) - l) / 30.6001);
  int day = Trunc(static_cast<double>(b) - l + f - Trunc(30.6001 * e));
  int month = e < 13.5 ? Wrap(static_cast<long long>(e) - 1) : Wrap(static_cast<long long>(e) - 13);
  int year = month > 2.5 ? Wrap(static_cast<long long>(k) - 4716) : Wrap(static_cast<long long>(k) - 4715);
  int hour = Trunc(24 * f);
  int minute = Trunc((24 * f - hour) * 60);
  int second = Trunc(((24 * f - hour) * 60 - minute) * 60);
  return snprintf(out, kLongest, "%i/%i/%i %02i:%02i:%02i", day, month, year, hour, minute, second);
}

}  // namespace

double CivilAJuliano(int day, int month, int year, int hour, int minute, int second) {
  long long y = year, m = month;
  // The divisions must truncate as integers: 1 January 2000 gives n = 1, hence 2451544.5 at
  // midnight.
  long long n = 367 * y - (7 * (y + (m + 9) / 12)) / 4 + (275 * m) / 9 + day - 730530;
  double t = static_cast<double>(Wrap(n));
  t = t + hour * (1.0 / 24) + minute * (1.0 / 24) * (1.0 / 60) + second * (1.0 / 24) * (1.0 / 60) * (1.0 / 60);
  return t + 2451543.5;
}

int JulianoACivil(double julian, char* text) {
  char tmp[kLongest];
  int n = Format(julian, tmp);
  memcpy(text, tmp, static_cast<size_t>(n) + 1);
  return n;
}

int JulianoACivilN(double julian, char* text, size_t size) {
  char tmp[kLongest];
  int n = Format(julian, tmp);
  if (size) {
    // Leaves room for the NUL; with size 0 nothing is written.
    size_t keep = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
    memcpy(text, tmp, keep);
    text[keep] = '\0';
  }
  return n;
}
