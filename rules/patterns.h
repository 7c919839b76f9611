// Rules that name many programs. A rule path that holds '*' or '?' is a
// pattern, matched against each program's whole path with ASCII letters in
// either case: '?' is one byte and '*' any run of bytes, neither crossing a
// separator ('/' or '\'); "**" is any run, separators included, and "/**/"
// also stands for a single separator. Every other byte stands for itself.
//
// Which rule holds a program, where several could: the first rule of its very
// path, data.txt's before rules.d's; else the pattern of the longest text
// before its first '*' or '?', and among those the first read (data.txt, then
// rules.d's files in name order).
#pragma once

#include <stddef.h>

#include "rules/mydata.h"

bool IsPatternRule(const char* name);
// The bytes before the first '*' or '?'.
size_t LiteralPrefix(const char* pattern, size_t n);
// Whether the pattern matches the whole path, as above.
bool MatchesPattern(const char* pattern, size_t patternLength, const char* path, size_t length);

// Whether the entry at is a rule that can hold a program (a record of a whole
// entry, its name terminated, a mask other than 0 or an "@" text).
bool HoldsPrograms(const MYDATA& list, int at);

// A rule found: its list and its place there; no list when none holds.
struct RuleAt {
  MYDATA* list = nullptr;
  int at = -1;
  explicit operator bool() const { return list != nullptr; }
  const ENTRY* entry() const { return list ? list->At(at) : nullptr; }
};

// The rule that holds the program at path, of first's (data.txt) and then
// second's (rules.d) rules, in the order above. A program's match among the
// patterns is kept by its path and worked out again only once a list has
// changed its patterns, so that a pass over the same programs costs about
// what one over exact rules does. The caller holds the lists' lock.
RuleAt HoldingRule(MYDATA& first, MYDATA& second, const char* path);
