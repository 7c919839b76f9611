// One line of the rules file and the rule it stands for: "name|mask" with the
// mask in hexadecimal, ended by CR LF.
#pragma once

#include <stddef.h>
#include <string.h>

#include <string>

#include "platform/ascii.h"
#include "rules/mydata.h"

// The line reader's buffer: a line of this many bytes or more, its line feed
// not counted, is cut, and so no rule.
constexpr size_t kLineBytes = 520;

// A line of a rule "name|@text" may be longer, up to this many bytes: a list
// of scattered processors of a big machine does not fit in kLineBytes. A
// reader of that buffer takes no rule from it: what it reads of the line has
// no number after its "|", and any rest of it no "|" at all.
constexpr size_t kAtLineBytes = 1 << 16;

// What ReadRuleLine answers for a line that is no rule.
constexpr size_t kNoRule = static_cast<size_t>(-1);

// The rule of one line, its line feed taken off, built in *e: the name folded
// to lower case into e->name, whose bytes past it the caller keeps zero, and
// the mask. The length of the name; kNoRule, with *e untouched, when the line
// is none (a comment, too long, no "|", a mask that is no number, a name that
// Add would refuse).
inline size_t ReadRuleLine(const char* raw, size_t length, ENTRY* e);

// For a line of kLineBytes or more that ReadRuleLine refused, its line feed
// taken off: the rule "name|@text" of mask 0, built in *e as ReadRuleLine
// builds one, when the line is one and shorter than kAtLineBytes; else kNoRule.
size_t ReadLongAtLine(const char* raw, size_t length, ENTRY* e);

// Appends the entry's line, its mask given at least four digits; nothing for
// a name that no rule can hold (put in past Add), whose line would forge others.
void WriteRuleLine(std::string* text, const ENTRY& e);

// Defined here so that the load's loop has it inline: it runs for every line
// of every load.
namespace rule_line {

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a mask as the C library's "%x" would: white space, a sign, "0x", hex
// digits up to the first other byte; no digits gives 0. False when the value
// does not fit in 32 bits.
inline bool ParseMask(const char* s, DWORD* mask) {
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

}  // namespace rule_line

inline size_t ReadRuleLine(const char* raw, size_t length, ENTRY* e) {
  // What the line reader would leave of it: a line that does not fit is cut
  // and no rule, nor is a comment; the text ends at a NUL.
  if (length >= kLineBytes || (length && raw[0] == ';')) return kNoRule;
  const char* nul = static_cast<const char*>(memchr(raw, '\0', length));
  size_t len = nul ? static_cast<size_t>(nul - raw) : length;
  if (len && raw[len - 1] == '\r') --len;
  if (!len) return kNoRule;
  // A mask is hex digits only, so a name may hold "|" of its own.
  const char* bar = raw + len;
  while (bar > raw && bar[-1] != '|') --bar;
  if (bar == raw) return kNoRule;
  --bar;
  size_t n = static_cast<size_t>(bar - raw);
  // What Add would refuse: no terminator left, or a CR (the line has no LF).
  if (n >= sizeof e->name || memchr(raw, '\r', n)) return kNoRule;
  char maskText[kLineBytes];
  size_t maskLength = len - n - 1;
  memcpy(maskText, bar + 1, maskLength);
  maskText[maskLength] = '\0';
  if (!rule_line::ParseMask(maskText, &e->mask)) return kNoRule;
  for (size_t i = 0; i < n; ++i) e->name[i] = FoldAscii(raw[i]);
  return n;
}
