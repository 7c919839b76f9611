#include "rules/rule_line.h"

#include <stdio.h>
#include <string.h>

#include "platform/ascii.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a mask as the C library's "%x" would: white space, a sign, "0x", hex
// digits up to the first other byte; no digits gives 0. False when the value
// does not fit in 32 bits.
bool ParseMask(const char* s, DWORD* mask) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && HexDigit(s[2]) >= 0) s += 2;
  unsigned long long v = 0;
  for (int d; (d = HexDigit(*s)) >= 0; ++s) {
    v = v * 16 + static_cast<unsigned>(d);
    if (v > 0xFFFFFFFFull) return false;
  }
  *mask = static_cast<DWORD>(negative ? 0u - static_cast<DWORD>(v) : static_cast<DWORD>(v));
  return true;
}

}  // namespace

bool ReadRuleLine(const char* raw, size_t length, ENTRY* e, size_t* nameLength) {
  // What the line reader would leave of it: a line that does not fit is cut
  // and no rule, nor is a comment; the text ends at a NUL.
  if (length >= kLineBytes || (length && raw[0] == ';')) return false;
  const char* nul = static_cast<const char*>(memchr(raw, '\0', length));
  size_t len = nul ? static_cast<size_t>(nul - raw) : length;
  if (len && raw[len - 1] == '\r') --len;
  if (!len) return false;
  // A mask is hex digits only, so a name may hold "|" of its own.
  const char* bar = raw + len;
  while (bar > raw && bar[-1] != '|') --bar;
  if (bar == raw) return false;
  --bar;
  size_t n = static_cast<size_t>(bar - raw);
  // What Add would refuse: no terminator left, or a CR (the line has no LF).
  if (n >= sizeof e->name || memchr(raw, '\r', n)) return false;
  char maskText[kLineBytes];
  size_t maskLength = len - n - 1;
  memcpy(maskText, bar + 1, maskLength);
  maskText[maskLength] = '\0';
  if (!ParseMask(maskText, &e->mask)) return false;
  for (size_t i = 0; i < n; ++i) e->name[i] = FoldAscii(raw[i]);
  *nameLength = n;
  return true;
}

void WriteRuleLine(std::string* text, const ENTRY& e) {
  if (!HoldsAsRule(e.name)) return;
  char mask[32];
  snprintf(mask, sizeof mask, "%04x", static_cast<unsigned>(e.mask));
  text->append(e.name, strnlen(e.name, sizeof e.name));
  *text += '|';
  *text += mask;
  *text += "\r\n";
}
