// Rules the plain "%04x" form cannot hold: a rule of processors above 31,
// or of named sets, is written "name|@text" (text a processor list such as
// "0-7,64-71", or set words such as "performance" or "cache:2,0-1"). A
// plain reader finds no number after the "|" and takes the line for a rule
// of mask 0, no rule at all; so does MYDATA::Load, which keeps the line to
// write it back byte for byte. The text is read from that kept line here:
// the records, Find and the 32-bit callbacks stay as they are for 0 to 31.
#pragma once

#include <stddef.h>

#include <string>

#include "rules/mydata.h"
#include "util/cpuset.h"

// The text after '@' of entry i when its line is "name|@..." (a wide or a
// named rule, loaded as an entry of mask 0, so a plain-format reader sees no
// rule).
bool AtTextAt(const MYDATA& list, int i, std::string* text);
// The same for the first entry of path (the one Find and IndexOf see); cheap
// when the list holds no such rule.
bool FindAtText(MYDATA& list, const char* path, std::string* text);
// Appends an entry of mask 0 written as "path|@text"; -1 when no rule can
// hold the path or the text (see HoldsAsAtText), or with no memory.
int AddAtRule(MYDATA& list, const char* path, const std::string& text);
// The rules as --list lists them: those of a mask and the "@" rules.
int RuleAndAtCount(MYDATA& list);
// "%04x" for processors 0-31 only (byte for byte as today), else "@" + list.
std::string RuleValueText(const CpuSet& processors);

// Whether text can stand after "@" on a rule's line, its line read back as
// the same rule: not empty, no "|" (the line's last one starts the value), no
// CR, LF or NUL.
bool HoldsAsAtText(const std::string& text);
// The text after '@' of a rules file line ("name|@text", its line end
// optional), found as ReadRuleLine finds the value: after the last "|" before
// a NUL or the line end. False for any other line.
bool AtTextOfLine(const char* line, size_t n, std::string* text);
